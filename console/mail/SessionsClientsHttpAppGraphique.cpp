/*
 * Adds the user's part to the HTTP sessions: asking for proxy credentials, opening the
 * configuration form, and checking internet access. The check tests the configuration under a
 * small wait window, judges the results by protocol, and on failure shows a help dialog whose
 * links lead to the configuration form, after which the test runs again. While that form is open,
 * an idle service looks for configuration changes. The login dialog, the form and the dialog
 * observer are callbacks set beforehand, and each is skipped when unset.
 */
#include "console/mail/SessionsClientsHttpAppGraphique.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QVBoxLayout>

#include <cctype>
#include <filesystem>
#include <memory>

#include "console/html/KVHTMLViewer.h"
#include "console/ui/controls/KVControlsUtils.h"
#include "console/ui/controls/KVLabel.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/Format.h"
#include "framework/mail/DetectionProxy.h"
#include "platform/core/Fichiers.h"

KV_CLASSE_IMPL(TSessionsClientsHttpAppGraphique)
KV_CLASSE_IMPL(TServiceVerificationChangementConfig)
KV_CLASSE_IMPL(TKVInformationProblemeInternet)

namespace
{
// The static is created on first use, so an observer can be set whatever the initialization order
// of the program. The setter and the notifier share it through the returned reference.
std::function<void(TKVInformationProblemeInternet*)>& ObservateurProbleme()
{
  static std::function<void(TKVInformationProblemeInternet*)> observateur;
  return observateur;
}

bool ThreadGraphique()
{
  // Also false when no application object exists yet, which refuses dialogs in that case.
  return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Names go into the help text's HTML.
std::string EnHtml(const std::string& ATexte)
{
  // A single pass over the source characters: the & of an entity just written is not escaped
  // again. "A<B&C" gives "A&lt;B&amp;C".
  std::string r;
  for (const char c : ATexte)
    switch (c)
    {
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '&': r += "&amp;"; break;
      case '"': r += "&quot;"; break;
      default: r += c;
    }
  return r;
}

std::string NomExecutable() { return std::filesystem::path(Fichiers::CheminExecutable()).filename().string(); }

std::string NomApplication()
{
  // An absent information service and an empty name both fall back to the executable's file name,
  // so the messages have a subject.
  TRef<IInformationApplication> information;
  if (TryGetInformationApplication(information) && information)
    if (std::string nom = information->NomApplication(); !nom.empty()) return nom;
  return NomExecutable();
}

// The wait window of the check: shown while the tests run, the loop turning.
class TFenetreAttenteAccesInternet
{
public:
  explicit TFenetreAttenteAccesInternet(QWidget* AProprietaire)
      : FFenetre(new QWidget(AProprietaire, Qt::Dialog | Qt::FramelessWindowHint))
  {
    FFenetre->setObjectName("FenetreAttenteAccesInternet");
    auto* l = new QVBoxLayout(FFenetre);
    auto* texte = new TKVLabel(FFenetre);
    texte->SetCaption(LoadResString(SessionsClientsHttpAppGraphique_RS_VerificationConnexion));
    l->addWidget(texte);
    FFenetre->show();
  }
  // Deleting a null pointer does nothing, which covers a window already destroyed along with its
  // owner.
  ~TFenetreAttenteAccesInternet() { delete FFenetre.data(); }

private:
  // The owner, as Qt parent, may delete the window first; QPointer then becomes null and prevents
  // a second deletion.
  QPointer<QWidget> FFenetre;
};

void TesterSousAttente(IConfigClientsHttp* AConfig, IAttente* AAttente, QWidget* AProprietaire,
                       TypeTabResultatsTestsConfigClientsHttp& AResultats)
{
  // The window lives exactly as long as this scope, so it also goes away when TesterConfig throws.
  TFenetreAttenteAccesInternet attente(AProprietaire);
  AConfig->TesterConfig(AResultats, AAttente);
}

// Looks for two failing states and accepts the rest, so an empty list passes. AccesInternetEtabli
// is stricter: it needs a positive answer for a required protocol.
bool SansEchec(const TypeTabResultatsTestsConfigClientsHttp& AResultats)
{
  for (const auto& r : AResultats)
    if (r.Etat == etcErreurComm || r.Etat == etcAuthProxyNecessaire) return false;
  return true;
}

bool CommencePar(const std::string& ATexte, std::string_view APrefixe)
{
  if (ATexte.size() < APrefixe.size()) return false;
  // The cast is needed because tolower is undefined for negative values, which a plain char can
  // hold for accented letters.
  for (std::size_t i = 0; i < APrefixe.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(ATexte[i])) != APrefixe[i]) return false;
  return true;
}
}  // namespace

// ---------------------------------------------------------------------------

TSessionsClientsHttpAppGraphique::TSessionsClientsHttpAppGraphique(IInformationApplication* AInformationApplication,
                                                                   IDossierSpecial* ADossierSpecial)
    : TSessionsClientsHttp(AInformationApplication, ADossierSpecial, true)
{
}

TSessionsClientsHttpAppGraphique::TSessionsClientsHttpAppGraphique(const std::string& ADossier,
                                                                   const std::string& AUserAgent)
    : TSessionsClientsHttp(ADossier, AUserAgent)
{
}

bool TSessionsClientsHttpAppGraphique::DemanderInfoAuthProxy(const std::string& AProxy, TypeInfoAuthHttp& AInfoAuth)
{
  // A dialog belongs to the GUI thread; a request of another thread goes without.
  if (!FDemandeIdentification || !ThreadGraphique()) return false;
  std::string login, motDePasse;
  if (!FDemandeIdentification(LoadResString(SessionsClientsHttpAppGraphique_RS_DemandeAuthentification),
                              Format(LoadResString(SessionsClientsHttpAppGraphique_RS_AuthentificationProxy_S), {AProxy}),
                              login, motDePasse))
    return false;
  // AInfoAuth is written only after the dialog was accepted; a refusal leaves it as the caller
  // passed it.
  AInfoAuth.Identifiant = TypeLoginChiffre::Create(login);
  AInfoAuth.MotDePasse = TypeMotDePasseChiffre::Create(motDePasse);
  return true;
}

void TSessionsClientsHttpAppGraphique::OuvrirConfiguration(QWidget* AProprietaire, IAttente* AAttente,
                                                           bool ARechercherALAffichage)
{
  RelancerDetectionProxy(*this);
  // Declared before the guard, so it is destroyed after it: the service is still referenced when
  // Enlever runs.
  TRef<IServiceKovalin> service(NouveauRef<TServiceVerificationChangementConfig>(this).get());
  TServicesApplication::Ajouter(service.get(), dsiIdle, psiIndifferent, true);
  // Removes the service on leaving the function, even when the form throws; otherwise it would go
  // on checking after the form has closed.
  struct TRetrait
  {
    IServiceKovalin* Service;
    ~TRetrait() { TServicesApplication::Enlever(Service); }
  } retrait{service.get()};
  // The call must block until the form closes, because the service is removed as soon as it
  // returns.
  if (FOuvertureFiche) FOuvertureFiche(AProprietaire, this, AAttente, ARechercherALAffichage);
}

bool TServiceVerificationChangementConfig::Executer()
{
  // Runs on idle during OuvrirConfiguration. The counted reference in FSessions keeps the sessions
  // alive as long as the service.
  FSessions->VerifierChangementConfig(false);
  return true;
}

// ---------------------------------------------------------------------------

TKVInformationProblemeInternet::TKVInformationProblemeInternet(QObject* AOwner, TKVCustomHTMLViewer* AViewer)
    : TKVInformation(AOwner, AViewer), FViewer(AViewer)
{
  // The handler captures this, while VerifierAccesInternet deletes the viewer after the dialog:
  // nothing may browse in the viewer between the two. The link's address is ignored, so a new link
  // in the text would lead to the configuration too.
  FViewer->SetOnBeforeBrowse([this](TKVCustomHTMLViewer*, THtmlContent*, bool& AExecuter) {
    // The text's links lead to the configuration, which the caller opens once closed.
    AExecuter = false;
    FLienClique = true;
    SetModalResult(1);
  });
}

void TKVInformationProblemeInternet::SetObservateurOuverture(
    std::function<void(TKVInformationProblemeInternet*)> AObservateur)
{
  ObservateurProbleme() = std::move(AObservateur);
}

void TKVInformationProblemeInternet::NotifierOuverture(TKVInformationProblemeInternet* ADialogue)
{
  // Calling an empty std::function throws, hence the test.
  if (ObservateurProbleme()) ObservateurProbleme()(ADialogue);
}

// ---------------------------------------------------------------------------

bool AccesInternetEtabli(const TypeTabResultatsTestsConfigClientsHttp& AResultats, std::uint32_t AProtocoles)
{
  const auto atteint = [&AResultats](std::string_view ASchema) {
    for (const auto& r : AResultats)
      if ((r.Etat == etcErreurServeur || r.Etat == etcSucces) && CommencePar(r.UrlTest, ASchema)) return true;
    return false;
  };
  // A protocol that is not requested counts as reached. With mask 3 and only an http address
  // answered the result is false; with mask 0 it is true even without results.
  return (!(AProtocoles & ACCES_INTERNET_HTTP) || atteint("http://")) &&
         (!(AProtocoles & ACCES_INTERNET_HTTPS) || atteint("https://"));
}

// An exception derived from std::exception, including one from ARappel, is shown to the user and
// becomes false.
bool VerifierAccesInternet(IConfigClientsHttp* AConfig, IAttente* AAttente, std::uint32_t AProtocoles,
                           std::uint32_t AOptions, const std::function<void()>& ARappel)
{
  bool r = false;
  try
  {
    QWidget* proprietaire = GetFichePremierPlan();
    TypeTabResultatsTestsConfigClientsHttp resultats;
    TesterSousAttente(AConfig, AAttente, proprietaire, resultats);
    const std::string application = NomApplication();
    if (AccesInternetEtabli(resultats, AProtocoles))
    {
      r = true;
      if (AOptions & ACCES_INTERNET_SIGNALER_SUCCES)
        SignalerMessageSimple(Format(LoadResString(SessionsClientsHttpAppGraphique_RS_AccesInternet_S), {application}), "");
    }
    else
    {
      // The dialog does not own its content: the viewer goes after it.
      QPointer<TKVHTMLViewer> viewer = new TKVHTMLViewer();
      viewer->SetParentColor(true);
      viewer->resize(550, 400);
      viewer->SetHTML(Format(LoadResString(Type_ResultatTestConfigClientsHttp_RS_AVerifier_S),
                             {EnHtml(application), EnHtml(NomExecutable())}));
      // Copied out of the dialog because the dialog is destroyed at the end of the inner block,
      // before the viewer and before the form opens.
      bool lien = false;
      {
        std::unique_ptr<TKVInformationProblemeInternet> dialogue(
            TKVCustomForm::Creer<TKVInformationProblemeInternet>(proprietaire, viewer.data()));
        dialogue->SetTailleContenu(550, 400);
        // Must come before ShowModal, which returns only once the dialog is closed.
        TKVInformationProblemeInternet::NotifierOuverture(dialogue.get());
        dialogue->ShowModal();
        lien = dialogue->LienClique();
      }
      delete viewer.data();
      if (lien)
      {
        // Asked again because the foreground form may have changed while the dialog was open.
        proprietaire = GetFichePremierPlan();
        // A configuration without this interface opens no form; the test is still run again.
        if (TRef<ISessionsClientsHttpAppGraphique> sessions = Supports<ISessionsClientsHttpAppGraphique>(AConfig))
          sessions->OuvrirConfiguration(proprietaire, AAttente, true);
        TesterSousAttente(AConfig, AAttente, proprietaire, resultats);
        // The second test is judged by SansEchec and not by the requested protocols, and its
        // success brings no message, only the callback.
        r = SansEchec(resultats);
      }
    }
    if (r && ARappel) ARappel();
  }
  catch (const std::exception& e)
  {
    // Needed because r may already be true when the success message or the callback throws.
    r = false;
    SignalerMessageSimple(e.what(), "");
  }
  return r;
}
