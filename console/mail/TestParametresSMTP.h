// The test of SMTP settings being edited: a real mail from the configured sender to that
// same sender, sent with those settings (not the stored ones) through the ordinary
// sending path, its outcome turned into a result. GUI thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "framework/core/ResourceStrings.h"
#include "framework/mail/ParametresInternet.h"

class ICallbackEMail;
class IGestionnaireMethodeEnvoiEMail;
class IInformationApplication;
class IResultat;
class TCustomTraceur;

KV_RESOURCESTRING(TestParametresSMTP_RS_ObjetTest, "Test d'envoi d'e-mail (%0:s, %1:s)")
KV_RESOURCESTRING(TestParametresSMTP_RS_CeciEstUnTest, "Ceci est un test.")

class TTestParametresSMTP
{
public:
  // The workstation's full name; tests give their own.
  using TypeNomCompletMachine = std::function<std::string()>;

  explicit TTestParametresSMTP(IInformationApplication* AInformationApplication,
                               TypeNomCompletMachine ANomCompletMachine = {});
  ~TTestParametresSMTP();
  TTestParametresSMTP(const TTestParametresSMTP&) = delete;
  TTestParametresSMTP& operator=(const TTestParametresSMTP&) = delete;

  // The settings to test; the test marks them confirmed and adds the sender to the accounts.
  const TypeParametresSmtp& ParametresSmtp() const { return FParametresSmtp; }
  void SetParametresSmtp(const TypeParametresSmtp& AParametres) { FParametresSmtp = AParametres.Dupliquer(); }
  // Not owned; nil for none.
  void SetTraceur(TCustomTraceur* ATraceur) { FTraceur = ATraceur; }
  void SetGestionnaireMethodeEnvoiEMail(IGestionnaireMethodeEnvoiEMail* AGestionnaire);

  // The sending's result, or an error with the message of the exception that stopped the
  // test. ACallback: nil, or told at the sending's end.
  TRef<IResultat> Tester(ICallbackEMail* ACallback);
  // The same, returning at once: AFin runs once with the outcome, on the loop when the
  // method completes later, before the return otherwise (a refusal, a waiting method).
  // The sending keeps what it needs; this object may go before AFin runs.
  using TypeFinTest = std::function<void(TRef<IResultat>)>;
  void TesterPuis(TypeFinTest AFin);
  // The test mail alone, to AExpediteur, with components built elsewhere (the stored
  // settings' own). Exceptions of the sending pass through.
  TRef<IResultat> EnvoyerCourrierTest(const TypeParametresEmail& AParametres, const TypeNomEtAdresseEMail& AExpediteur,
                                      ICallbackEMail* ACallback);

  // "Test d'envoi d'e-mail (machine, product version)", the machine's name in lower case.
  static std::string Objet(std::string_view ANomCompletMachine, std::string_view ANomProduitEtVersion);
  static std::string ContenuHtml(std::string_view AObjet);

private:
  TypeParametresSmtp FParametresSmtp;
  TCustomTraceur* FTraceur = nullptr;
  TRef<IGestionnaireMethodeEnvoiEMail> FGestionnaireMethodeEnvoiEMail;
  TRef<IInformationApplication> FInformationApplication;
  TypeNomCompletMachine FNomCompletMachine;
};
