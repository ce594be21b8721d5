#include "console/shell/ApplicationCommuneGraphique.h"

#include <algorithm>
#include <csignal>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QKeyEvent>

#include "console/diagnostics/EspionStructureF11.h"
#include "console/diagnostics/KVHtmlDebugger.h"
#include "console/framework/Debug_IntercepteurAssert.h"
#include "console/html/correction/FicheCP_SpellRichEdit.h"
#include "console/html/correction/I_SpellRichEditDialog.h"
#include "console/framework/InformationApplicationConsole.h"
#include "console/shell/FicheCPChoixColonne.h"
#include "console/shell/ConfigAdminWindows.h"
#include "console/shell/GestionMessageSimpleSkin.h"
#include "console/ui/forms/KVForm.h"
#include "console/ui/forms/KVMessages.h"
#include "console/ui/panels/DesactivateurFenetres.h"
#include "framework/application/I_FenetresAttenteModale.h"
#include "framework/application/ServiceTraitementLongBloquantThreadSecondaire.h"
#include "framework/core/Format.h"
#include "framework/core/Path.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVVantorFont.h"
#include "console/ui/skin/I_GestionSkin.h"
#include "console/ui/skin/ImplGestionSkin.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/OptionsWrapper.h"
#include "framework/core/GestionExceptionApplication.h"
#include "framework/core/JournalException.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/core/SystemeHote.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/gui/ApplicationGui.h"
#include "platform/gui/Ecran.h"
#include "platform/gui/SignauxArretQt.h"

KV_CLASSE_IMPL(TApplicationCommuneGraphique)

namespace
{
TRef<IInformationApplication> InformationOuConsole(IInformationApplication* AInformation)
{
  return AInformation ? TRef<IInformationApplication>(AInformation) : CreerInformationApplicationConsole();
}
}  // namespace

void TransmettreExceptionEvenement(std::exception_ptr AException)
{
  try
  {
    std::rethrow_exception(AException);
  }
  catch (const EAbort&)
  {
  }
  catch (const Exception& e)
  {
    GererExceptionApplication(nullptr, e, "Gestionnaire d'événement");
  }
  catch (const std::exception& e)
  {
    const Exception copie(e.what());
    GererExceptionApplication(nullptr, copie, "Gestionnaire d'événement");
  }
  catch (...)
  {
    JournaliserExceptionCourante("Gestionnaire d'événement");
  }
}

TApplicationCommuneGraphique::TApplicationCommuneGraphique(IInformationApplication* AInformation)
    : TApplicationCommuneKovalin(InformationOuConsole(AInformation).get(), nullptr, false)
{
  // Started from a desktop, the console has no parameters: its options are read all the same.
  TOptionsWrapper::DefinirLectureSansQuestion(true);
}

TApplicationCommuneGraphique::~TApplicationCommuneGraphique()
{
  Ecran::DefinirFormePrincipale(nullptr);
}

// F11 released anywhere in the console, with the debug flag set, opens the structure
// spy on the control under the cursor; a second F11 while it is open is ignored.
class TFiltreToucheF11 : public QObject
{
public:
  explicit TFiltreToucheF11(TypeParametresF11& AParams) : FParams(AParams) {}

protected:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override
  {
    if (AEvenement->type() != QEvent::KeyRelease || !OptionsLibrairies.debug) return QObject::eventFilter(AObjet, AEvenement);
    auto* touche = static_cast<QKeyEvent*>(AEvenement);
    if (touche->key() != Qt::Key_F11 || touche->isAutoRepeat()) return QObject::eventFilter(AObjet, AEvenement);
    // Qt hands the release to the widget and then to each of its parents: one spy only.
    if (FOuvert) return true;
    FOuvert = true;
    {
      TInstanciateurF11 instanciateur(FParams);
      instanciateur.ShowInfos();
      FParams = instanciateur.Params();
    }
    FOuvert = false;
    return true;
  }

private:
  TypeParametresF11& FParams;
  bool FOuvert = false;
};

void TApplicationCommuneGraphique::Initialiser()
{
  // The pictograms first; without the font, text falls back to what the system substitutes.
  ChargerPoliceVantor();
  FParametresF11.Reset();
  DefinirCrochetExceptionEvenement(&TransmettreExceptionEvenement);
  TApplicationCommuneKovalin::Initialiser();
  // The forms keep their placement under the user's registry.
  InstallerRegistreProcessus(std::make_unique<TRegistre>(), "\\Software\\Kovalin");
  FGestionSkin = NouveauRef<TGestionSkin>(&GestionnaireInvocateursMultiples());
  AjouterExtension(IGestionSkin::IID, FGestionSkin);
  // The framework's simple messages as skinned boxes. After the skin, which the boxes need:
  // a start that fails before it says why on the standard error.
  FPileMessagesSimples = NouveauRef<TPileGestionMessageSimple>(NouveauRef<TGestionMessageSimpleSkin>(1).get());
  AjouterExtension(IPileGestionMessageSimple::IID, FPileMessagesSimples);
  // A modal wait (a remote call, an external program) disables the forms and shows the cursor.
  AjouterExtension(IFenetresAttenteModale::IID, CreerFenetresAttenteModale());
  AppliquerPoliceApplication();
  // The HTML viewers' debug menu opens the tree debugger and the source memo through these.
  InstanciateurDebogueurArbre() = NouveauRef<TInstanciateurTVDebugger>();
  InstanciateurDebogueurMemo() = NouveauRef<TInstanciateurMemoDebugger>();
  // Lists open their column chooser through this slot.
  SetInstanciateurFicheChoixColonne(NouveauRef<TInstanciateurFicheCPColonne>());
  // The spell-checking edits check, and their advanced corrector has its dialog.
  SetInstanciateurDialogueCorrection(NouveauRef<TInstanciateurRichEditDialog>());
  SetCorrectionOrthographiqueAutorisee(true);
  InstallerIntercepteurAssert();
  FFiltreF11 = std::make_unique<TFiltreToucheF11>(FParametresF11);
  if (qApp) qApp->installEventFilter(FFiltreF11.get());
  VerifierDroitsDossierDonnees();
}

void TApplicationCommuneGraphique::VerifierDroitsDossierDonnees()
{
  const std::string dossier = GetDossierSpecial()->DossierDonnees();
  // A failure leaves the check below to decide.
  AccorderControleTotalUtilisateurs(dossier, false);
  if (TFile::DroitReelDEcrireDansRepertoire(dossier)) return;
  if (QuestionMessageSimple(Format(LoadResString(ApplicationCommuneGraphique_RS_DroitsEcriture_S), {dossier}),
                            NomProduit()) == RMS_Oui)
  {
    TypeParamConfigAdminWindows parametres;
    parametres.Titre = LoadResString(ApplicationCommuneGraphique_RS_AttributionDroits);
    parametres.DossierConfig = dossier;
    TRef<IExecuteurRequetesHttp> sessions;
    DictionnaireExtensions().TryGetExtension<IExecuteurRequetesHttp>(sessions);
    // The check below reads what the elevated instance did: its end is awaited.
    OuvrirConfigAdminWindowsAuDemarrage(parametres, sessions.get());
  }
  if (!TFile::DroitReelDEcrireDansRepertoire(dossier))
    throw Exception(LoadResString(ApplicationCommuneGraphique_RS_DroitsInsuffisants));
}

void TApplicationCommuneGraphique::Finaliser()
{
  FFiltreF11.reset();
  FFormes.clear();
  Ecran::DefinirFormePrincipale(nullptr);
  if (FGestionSkin) SupprimerExtension(IGestionSkin::IID);
  FGestionSkin = nullptr;
  InstanciateurDebogueurArbre() = nullptr;
  InstanciateurDebogueurMemo() = nullptr;
  SetInstanciateurFicheChoixColonne(nullptr);
  SetInstanciateurDialogueCorrection(nullptr);
  SetCorrectionOrthographiqueAutorisee(false);
  InstallerRegistreProcessus(nullptr, {});
  TApplicationCommuneKovalin::Finaliser();
  if (FPileMessagesSimples) SupprimerExtension(IPileGestionMessageSimple::IID);
  FPileMessagesSimples = nullptr;
  SupprimerExtension(IFenetresAttenteModale::IID);
  DesinstallerIntercepteurAssert();
  DefinirCrochetExceptionEvenement({});
}

void TApplicationCommuneGraphique::AdopterForme(std::unique_ptr<TKVSkinForm> AForme)
{
  // The designed size, scaled, never larger than the screen's available area, centred on it.
  const TRect zone = Ecran::ZoneTravail(AForme.get());
  std::int32_t largeur = ScaleToDPI(AForme->width()), hauteur = ScaleToDPI(AForme->height());
  if (!zone.IsEmpty())
  {
    largeur = std::min(largeur, zone.Width());
    hauteur = std::min(hauteur, zone.Height());
  }
  AForme->resize(largeur, hauteur);
  if (!zone.IsEmpty())
    AForme->move(zone.Left + (zone.Width() - largeur) / 2, zone.Top + (zone.Height() - hauteur) / 2);
  if (FFormes.empty()) Ecran::DefinirFormePrincipale(AForme.get());
  FFormes.push_back(std::move(AForme));
}

TRef<IGestionSkin> TApplicationCommuneGraphique::GestionSkin() const { return FGestionSkin; }

TKVSkinForm* TApplicationCommuneGraphique::FormePrincipale() const
{
  return FFormes.empty() ? nullptr : FFormes.front().get();
}

void TApplicationCommuneGraphique::MontrerFormePrincipale(TKVSkinForm* AForme)
{
  AppliquerAspectStandard(AForme);
  FGestionSkin->AppliquerSkinData(AForme, 0);
  AForme->SetCaption(GetInformationApplication()->NomApplication());
  AForme->SetOnClose([](TCloseAction&) {
    if (IBoucleEvenements* boucle = BouclePrincipale()) boucle->Arreter();
  });
  // Signals come through Qt's loop, not the io_context: at rest nothing is polled.
  const bool terminal = ProcessusAvecTerminal();
  std::vector<int> signaux = {SIGINT, SIGTERM}, ignores;
  (terminal ? signaux : ignores).push_back(SIGHUP);
  FSignaux = std::make_unique<TSignauxArretQt>(signaux, ignores, [this](int) { FermerPourArret(100); });
  AForme->show();
}

void TApplicationCommuneGraphique::FermerPourArret(int AEssais)
{
  TKVSkinForm* principale = FormePrincipale();
  if (!principale) return;
  QWidget* modale = QApplication::activeModalWidget();
  if (modale && modale != principale && AEssais > 0)
  {
    if (auto* forme = dynamic_cast<TKVCustomForm*>(modale))
      forme->SetModalResult(mrCancel);
    else if (auto* dialogue = qobject_cast<QDialog*>(modale))
      dialogue->reject();
    else
      modale->close();
    // Its loop is left once this handler returns; the next one is looked at then. A window
    // that will not go is left after a few tries: the main window closes anyway.
    QPointer<TKVSkinForm> vivante(principale);
    QTimer::singleShot(modale == QApplication::activeModalWidget() ? 50 : 0, principale, [this, vivante, AEssais] {
      if (vivante) FermerPourArret(AEssais - 1);
    });
    return;
  }
  principale->close();
}

void TApplicationCommuneGraphique::LibererForme(TKVSkinForm* AForme)
{
  auto it = std::find_if(FFormes.begin(), FFormes.end(), [&](const auto& F) { return F.get() == AForme; });
  if (it == FFormes.end()) return;
  if (Ecran::FormePrincipale() == AForme) Ecran::DefinirFormePrincipale(nullptr);
  std::unique_ptr<TKVSkinForm> forme = std::move(*it);
  FFormes.erase(it);
  forme.reset();
}

void TApplicationCommuneGraphique::Arreter()
{
  FSignaux.reset();
  for (auto& f : FFormes) f->hide();
  TApplicationCommuneKovalin::Arreter();
}
