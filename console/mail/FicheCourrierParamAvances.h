// The support mail's advanced settings: the sending method, when the process lets the
// user choose it. GUI thread only.
#pragma once

#include <functional>

#include "console/mail/CourrierAssistance.h"
#include "console/ui/forms/KVSkinForm.h"

class TKVButton;
class TKVRadioButton;

KV_RESOURCESTRING(FicheCourrierParamAvances_RS_Titre, "Paramètres avancés")
KV_RESOURCESTRING(FicheCourrierParamAvances_RS_Valider, "Valider")
KV_RESOURCESTRING(FicheCourrierParamAvances_RS_Annuler, "Annuler")
KV_RESOURCESTRING(FicheCourrierParamAvances_RS_MethodeHttp, "Envoyer par service Web dédié")
KV_RESOURCESTRING(FicheCourrierParamAvances_RS_MethodeSmtp,
                  "Envoyer par e-mail (nécessite la saisie des paramètres SMTP)")

class TFicheCourrierParamAvances : public TKVSkinForm
{
  KV_CLASSE(TFicheCourrierParamAvances, TKVSkinForm)
  explicit TFicheCourrierParamAvances(QObject* AOwner = nullptr);

  // Opens the dialog on AMethode; True, and the chosen method in AMethode, on OK.
  static bool Choisir(QObject* AOwner, TCourrierAssistance::TypeMethodeEnvoi& AMethode);
  // Called when a dialog opens, so that a test can drive it.
  static void SetObservateurOuverture(std::function<void(TFicheCourrierParamAvances*)> AObservateur);

  TCourrierAssistance::TypeMethodeEnvoi Methode() const { return FMethode; }
  void SetMethode(TCourrierAssistance::TypeMethodeEnvoi AMethode);
  TKVRadioButton* RbMethodeHttp() const { return FRbMethodeHttp; }
  TKVRadioButton* RbMethodeSmtp() const { return FRbMethodeSmtp; }
  TKVButton* BtnValider() const { return FBtnValider; }
  TKVButton* BtnAnnuler() const { return FBtnAnnuler; }

private:
  TCourrierAssistance::TypeMethodeEnvoi FMethode = TCourrierAssistance::me_Http;
  TKVRadioButton* FRbMethodeHttp = nullptr;
  TKVRadioButton* FRbMethodeSmtp = nullptr;
  TKVButton* FBtnValider = nullptr;
  TKVButton* FBtnAnnuler = nullptr;
};
