// The one-field dialog that changes a recipient's address. It closes, by either button,
// only on one well-formed address. GUI thread only.
#pragma once

#include <string>

#include "console/ui/forms/KVSkinForm.h"
#include "console/ui/panels/KVPanelTitre.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/core/ResourceStrings.h"

class TKVButton;
class TKVEdit;

KV_RESOURCESTRING(FicheChangementAdresseContact_RS_Titre, "E-mail du destinataire :")
KV_RESOURCESTRING(FicheChangementAdresseContact_RS_Valider, "Valider")
KV_RESOURCESTRING(FicheChangementAdresseContact_RS_Annuler, "Annuler")

class TFicheChangementAdresseContact : public TKVSkinForm
{
  KV_CLASSE(TFicheChangementAdresseContact, TKVSkinForm)
  explicit TFicheChangementAdresseContact(QObject* AOwner = nullptr);

  // Before showing.
  void SetAdresse(const std::string& AAdresse) { FAdresse = AAdresse; }
  // After OK: the address typed.
  const std::string& Adresse() const { return FAdresse; }

  TKVEdit* edtEmailContact() const { return FedtEmailContact; }
  TKVSkinPanel* pnlBoutons() const { return FpnlBoutons; }
  TKVButton* btnOk() const { return FbtnOk; }
  TKVButton* btnCancel() const { return FbtnCancel; }

  void KVSkinFormCreate();
  void KVSkinFormShow();
  // False while the text is not one well-formed address.
  bool KVSkinFormCloseQuery();
  void edtEmailContactChange();
  void edtEmailContactExit();

protected:
  void showEvent(QShowEvent* AEvenement) override;
  void closeEvent(QCloseEvent* AEvenement) override;
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

private:
  TKVEdit* FedtEmailContact = nullptr;
  TKVSkinPanel* FpnlBoutons = nullptr;
  TKVButton* FbtnOk = nullptr;
  TKVButton* FbtnCancel = nullptr;
  std::string FAdresse;
};
