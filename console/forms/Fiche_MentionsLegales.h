// The legal notices: an explanation line, then one line per outside component the
// console links or carries, its name and its licence, each a link to a web page when it
// has one (opened through OuvrirUrl; a line without an address is inert text).
// The lines are cloned at run time from two template labels, chosen from a fixed
// credits table by a selection, and the form sizes itself to them.
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "console/ui/forms/KVSkinForm.h"
#include "framework/core/ResourceStrings.h"
#include "platform/gui/Geometrie.h"

class TKVButton;
class TKVCustomSkinPanel;
class TKVLabel;

KV_RESOURCESTRING(Fiche_MentionsLegales_RS_Caption, "Mentions légales")
KV_RESOURCESTRING(Fiche_MentionsLegales_RS_ExplicationGenerale1Composant,
                  "Kovalin utilise le composant suivant dans ses applications :")
KV_RESOURCESTRING(Fiche_MentionsLegales_RS_ExplicationProduit1Composant, "Dans %s, Kovalin utilise le composant suivant :")
KV_RESOURCESTRING(Fiche_MentionsLegales_RS_ExplicationProduitMultiComposants,
                  "Dans %s, Kovalin utilise les composants suivants :")
KV_RESOURCESTRING(Fiche_MentionsLegales_RS_ExplicationGeneraleMultiComposants,
                  "Kovalin utilise les composants suivants dans ses applications :")

// One entry of the credits table: the component's name and licence, each with its web
// address (empty: not a link).
struct TypeEntreeCredit
{
  const char* Nom;
  const char* NomLien;
  const char* Info;
  const char* InfoLien;
};
// The outside components of the console, in the order shown.
std::span<const TypeEntreeCredit> TableCredits();

// One shown component: its two labels (the form's children) and their texts.
struct TypeCredit
{
  TKVLabel* FLabel = nullptr;
  std::string StrLabel;
  std::string StrLabelLien;
  TKVLabel* FLabelInfo = nullptr;
  std::string StrInfo;
  std::string StrInfoLien;
};

class TFicheMentionsLegales : public TKVSkinForm
{
  KV_CLASSE(TFicheMentionsLegales, TKVSkinForm)
  // Wears the skin data number 1.
  explicit TFicheMentionsLegales(QObject* AOwner);
  ~TFicheMentionsLegales() override;

  // The selection's entries of the credits table: 0, 2 and 3 all of them, 1 the first
  // seven, any other none. AProduit names the product in the explanation (empty: none).
  void Configurer(std::uint8_t ASelection, const std::string& AProduit);

  // The form's handlers.
  void KVSkinFormArrondieCreate();
  void KVSkinFormArrondieShow();
  // A label's tag is its credit's position; its address, when it has one, is opened.
  void LabelModeleClick(TKVLabel* ASender);
  void LabelInfoModeleClick(TKVLabel* ASender);

  const std::vector<TypeCredit>& Credits() const { return FCredits; }
  std::uint32_t Masque() const { return FMasque; }
  TPoint TailleNecessaire() const { return FTailleNecessaire; }
  bool Configure() const { return FConfigure; }
  TKVLabel* LabelExplication() const { return FLabelExplication; }
  TKVLabel* LabelModele() const { return FLabelModele; }
  TKVLabel* LabelInfoModele() const { return FLabelInfoModele; }
  TKVCustomSkinPanel* PanelFermer() const { return FPanelFermer; }
  TKVButton* BtnFermer() const { return FBtnFermer; }

protected:
  // A left click released over a clickable label runs its click.
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

private:
  // A label like the template, in its parent, tagged; clickable or drawn as plain text.
  TKVLabel* Cloner(TKVLabel* AModele, std::intptr_t ATag, bool ACliquable);
  // The label at APoint showing ATexte at the text's width; ATaille grows to hold it.
  void Placer(TKVLabel* ALabel, const std::string& ATexte, TPoint APoint, TPoint& ATaille);
  std::string Explication() const;

  TKVLabel* FLabelExplication = nullptr;  // children: Qt frees them
  TKVLabel* FLabelModele = nullptr;
  TKVLabel* FLabelInfoModele = nullptr;
  TKVCustomSkinPanel* FPanelFermer = nullptr;
  TKVButton* FBtnFermer = nullptr;
  std::vector<TypeCredit> FCredits;
  std::uint32_t FMasque = 0;  // bit j + 1 for entry j of the table
  TPoint FTailleNecessaire{};
  std::string FProduit;
  bool FConfigure = false;
};

// The form without owner, configured, shown modally, freed.
void AfficherMentionsLegales(std::uint8_t ASelection, const std::string& AProduit);
