// The skinned form that hosts one print design panel and sizes itself to it. It keeps the
// options provider and the text it is created with for the print forms derived from it.
// Main thread only.
#pragma once

#include <string>

#include "console/printing/I_FournisseurOptionsFicheImpression.h"
#include "console/ui/forms/KVSkinForm.h"

class TKVSkinImprimanteListeDesign;

class TKVSkinFormImpression : public TKVSkinForm
{
  KV_CLASSE(TKVSkinFormImpression, TKVSkinForm)

public:
  // Skin number 1, as every form but the main window.
  TKVSkinFormImpression(QObject* AOwner, const std::string& ATexte,
                        TRef<IFournisseurOptionsFicheImpression> AFournisseur);
  ~TKVSkinFormImpression() override;

  const std::string& Texte() const { return FTexte; }
  IFournisseurOptionsFicheImpression* Fournisseur() const { return FFournisseur.get(); }

  // For the derived forms; empty here.
  virtual void InitialiserControles() {}
  // The first print design panel among the form's own children, or nullptr.
  TKVSkinImprimanteListeDesign* GetPanneauImpression() const;
  // The form's client area as high as its panel needs, the panel filling it; nothing
  // without a panel.
  void AjusterHauteur();
  // Asks for the form's deferred step: its vertical bar hidden, its height fitted.
  void PosterMessageDiffere();

protected:
  void DoShow() override;
  void SurMessage(std::uint32_t AMessage, std::intptr_t AParametre) override;

private:
  static constexpr std::uint32_t MESSAGE_DIFFERE = 13350;
  std::string FTexte;
  TRef<IFournisseurOptionsFicheImpression> FFournisseur;
};
