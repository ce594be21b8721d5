/*
 * Checks SMTP settings by sending a short HTML mail from the configured sender to itself. Tester
 * confirms and verifies the settings, has the manager build the sending method, converter and
 * protection, then sends. A preparation error comes back as a result, while a sending still in
 * progress returns nil and reports through the callback. TesterPuis merges these two ways into a
 * single notification.
 */
#include "console/mail/TestParametresSMTP.h"

#include "console/mail/EnvoiCourriersHtml.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/core/Chaines.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/Resultat.h"
#include "framework/mail/I_GestionnaireMethodeEnvoiEMail.h"
#include "framework/transport/UtilitairesIpHlpApi.h"

namespace
{
// Tells the outcome once, whichever comes first: the method's callback or the result it
// returned.
class TFinTestSmtp : public TObjetInterfacable, public virtual ICallbackEMail
{
  KV_INTERFACES(ICallbackEMail)
public:
  using Heritee = TObjetInterfacable;
  explicit TFinTestSmtp(TTestParametresSMTP::TypeFinTest AFin) : TObjetInterfacable(true), FFin(std::move(AFin)) {}
  void SurFinEnvoi(IResultat* AResultat, const std::string&) override { Terminer(TRef<IResultat>(AResultat)); }
  void Terminer(TRef<IResultat> AResultat)
  {
    // FFin doubles as the "already told" mark: once emptied, a later outcome is dropped.
    if (!FFin) return;
    // Taken out and cleared before the call, so a call that re-enters Terminer finds nothing to
    // run. The explicit nullptr is needed because a moved-from std::function has an unspecified
    // content.
    const auto fin = std::move(FFin);
    FFin = nullptr;
    fin(std::move(AResultat));
  }

private:
  TTestParametresSMTP::TypeFinTest FFin;
};
}  // namespace

TTestParametresSMTP::TTestParametresSMTP(IInformationApplication* AInformationApplication,
                                         TypeNomCompletMachine ANomCompletMachine)
    : FInformationApplication(AInformationApplication), FNomCompletMachine(std::move(ANomCompletMachine))
{
  // An absent function is replaced by the real machine name lookup, so EnvoyerCourrierTest can
  // call it without a test; passing one gives a fixed name.
  if (!FNomCompletMachine) FNomCompletMachine = [] { return NomCompletMachine(); };
}

TTestParametresSMTP::~TTestParametresSMTP() = default;

void TTestParametresSMTP::SetGestionnaireMethodeEnvoiEMail(IGestionnaireMethodeEnvoiEMail* AGestionnaire)
{
  FGestionnaireMethodeEnvoiEMail = AGestionnaire;
}

std::string TTestParametresSMTP::Objet(std::string_view ANomCompletMachine, std::string_view ANomProduitEtVersion)
{
  // Only the machine name is put in lower case; the product and version keep theirs.
  return Format(LoadResString(TestParametresSMTP_RS_ObjetTest),
                {MinusculesLocale(ANomCompletMachine), ANomProduitEtVersion});
}

std::string TTestParametresSMTP::ContenuHtml(std::string_view AObjet)
{
  return Format("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n<html>\r\n  <head>\r\n    <meta "
                "http-equiv=\"Content-Type\"\r\n          content=\"text/html; charset=us-ascii\">\r\n    "
                "<title>%0:s</title>\r\n  </head>\r\n  <body>\r\n    <p>%1:s</p>\r\n  </body>\r\n</html>",
                {AObjet, LoadResString(TestParametresSMTP_RS_CeciEstUnTest)});
}

TRef<IResultat> TTestParametresSMTP::EnvoyerCourrierTest(const TypeParametresEmail& AParametres,
                                                         const TypeNomEtAdresseEMail& AExpediteur, ICallbackEMail* ACallback)
{
  // Without application information both names are empty and the test still goes on.
  const std::string nomProduitEtVersion =
      FInformationApplication ? FInformationApplication->LibelleVersion(4, 0) : std::string();
  const std::string nomGenerique = FInformationApplication ? FInformationApplication->NomProduit() : std::string();
  const std::string objet = Objet(FNomCompletMachine(), nomProduitEtVersion);
  TEnvoiCourriersHtml envoi(nomGenerique, nomProduitEtVersion, false);
  TCourrierHtml* courrier = envoi.AjouterCourrierHtml();
  // The sender is also the direct recipient, so the test needs no other address.
  courrier->AjouterDestinataireDeGenre(AExpediteur, gdeDirect);
  courrier->DefinirObjet(objet);
  courrier->SetContenuHtml(ContenuHtml(objet));
  return envoi.EnvoyerTout(AParametres, false, FTraceur, true, ACallback);
}

TRef<IResultat> TTestParametresSMTP::Tester(ICallbackEMail* ACallback)
{
  try
  {
    TypeInfoExpediteurSmtp expediteur = FParametresSmtp.GetInfoExpediteur();
    expediteur.Confirmes = true;
    TypeComptesExpediteur comptes = FParametresSmtp.ComptesExpediteur.Dupliquer();
    comptes.AjouterInfoExpediteur(expediteur);
    // These changes stay in FParametresSmtp after the call, even when the verification or the
    // sending fails: the settings and the sender remain marked as confirmed.
    FParametresSmtp.ConfigSmtp.Confirmes = true;
    FParametresSmtp.ComptesExpediteur = comptes;
    FParametresSmtp.Verifier();

    // Thrown inside the try block, so a missing manager reaches the caller as an error result and
    // not as an exception.
    if (!FGestionnaireMethodeEnvoiEMail) throw Exception(ParametresInternet_RS_ParametresSmtpIncomplets);
    TypeParametresEmail parametres;
    FGestionnaireMethodeEnvoiEMail->CreerMethode(parametres.MethodeEnvoiEMail, FParametresSmtp);
    FGestionnaireMethodeEnvoiEMail->CreerConvertisseurEMail(parametres.ConvertisseurEMail, FParametresSmtp);
    FGestionnaireMethodeEnvoiEMail->CreerProtection(parametres.ProtectionEnvoi, FParametresSmtp);
    // Comes after the three Creer calls because it checks what they have filled in.
    parametres.Verifier();

    return EnvoyerCourrierTest(parametres, expediteur.NomEtAdresse, ACallback);
  }
  catch (const Exception& e)
  {
    // The callback is not called on this path, so the caller has to look at the returned result.
    // Exceptions of other types pass through.
    return TRef<IResultat>(NouveauRef<TErreur>(e.Message()).get());
  }
}

void TTestParametresSMTP::TesterPuis(TypeFinTest AFin)
{
  // The same object serves as callback and as receiver of the returned result. If a sending both
  // calls back and returns a result, AFin still runs once, with whichever came first.
  const auto fin = NouveauRef<TFinTestSmtp>(std::move(AFin));
  // Nil: the sending completes later through the callback.
  if (TRef<IResultat> r = Tester(fin.get())) fin->Terminer(std::move(r));
}
