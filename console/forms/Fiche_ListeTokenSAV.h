// The support access list: the temporary accesses granted to the maker's support staff
// (kind, last name, first name, end of validity), of which the user marks some for
// revocation. The form only marks rows; its caller's manager loads them when the form
// shows and revokes the marked ones when the caller calls Appliquer after an mrOk close.
// With mrCancel the marks go with the form. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "console/forms/I_GestionnaireListeTokenSAV.h"
#include "console/forms/TableAffTokenSAV.h"
#include "console/lists/KVSkinListe.h"
#include "console/shell/interfaces/ListeActions.h"
#include "console/ui/forms/KVSkinForm.h"
#include "framework/core/ResourceStrings.h"

class TKVButton;
class TKVCustomSkinPanel;
class TKVSkinListe;
class TFicheListeTokenSAV;

KV_RESOURCESTRING(Fiche_ListeTokenSAV_RS_TitreListeTokenSAV,
                  "Accès temporaires en cours donnés aux services d'assistance de Kovalin")
KV_RESOURCESTRING(Chaines_CP_RS_SupprimerLaSelection, "Supprimer la sélection")
KV_RESOURCESTRING(Fiche_ListeTokenSAV_RS_Genre, "Genre")
KV_RESOURCESTRING(Fiche_ListeTokenSAV_RS_Nom, "Nom")
KV_RESOURCESTRING(Fiche_ListeTokenSAV_RS_Prenom, "Prénom")
KV_RESOURCESTRING(Fiche_ListeTokenSAV_RS_Validite, "Validité")

// A column of the list: the row's field of its kind; rows shaded alternately by their
// place in the display order.
class TInfoColonneToken : public TInfoColonne
{
  KV_CLASSE(TInfoColonneToken, TInfoColonne)
  TInfoColonneToken(const std::string& ANom, TTableAffTokenSAV& ATable, TypeColonneListe AColonne,
                    TFicheListeTokenSAV* AFiche);

  // False, nothing set, when the table has no such row.
  bool GetInfosCellAvecEtat(std::uint32_t ANumero, TListORBDrawState& AState, TypeInfosCell& ACell) override;
  bool GetInfosCell(std::uint32_t ANumero, TListORBDrawState AState, TypeInfosCell& ACell) override
  {
    return GetInfosCellAvecEtat(ANumero, AState, ACell);
  }

private:
  TTableAffTokenSAV* FTable;  // the form's, which outlives its list's columns
  TypeColonneListe FColonne;
  TFicheListeTokenSAV* FFiche;
};

class TFicheListeTokenSAV : public TKVSkinForm
{
  KV_CLASSE(TFicheListeTokenSAV, TKVSkinForm)
  // Wears the skin data number 1; AOwner is the form it opens over (the main form).
  explicit TFicheListeTokenSAV(QObject* AOwner);
  ~TFicheListeTokenSAV() override;

  // Kept until the form goes.
  void SetGestionnaire(TRef<IGestionnaireListeTokenSAV> AGestionnaire) { FGestionnaire = std::move(AGestionnaire); }
  // The manager revokes the marked rows.
  void Appliquer();

  // The form's handlers.
  void KVSkinFormCreate();
  void KVSkinFormShow();
  void KVSkinFormClose();
  void KVSkinFormPostResize();
  void SupprimerSelection();
  void ListeTokenSAVSurTrierColonnes();

  TTableAffTokenSAV& Table() const { return *FTable; }
  TKVSkinListe* ListeTokenSAV() const { return FListeTokenSAV; }
  TKVButton* BtnValider() const { return FBtnValider; }
  TKVButton* BtnAnnuler() const { return FBtnAnnuler; }
  TActionList& ActionSupprimer() { return FActionSupprimer; }
  TAction& ActionSupprimerSelection() const { return *FActionSupprimerSelection; }

private:
  // Sorted again, the rows counted again, the widths shared, "Annuler" enabled by changes.
  void Rafraichir();

  std::unique_ptr<TTableAffTokenSAV> FTable;
  TRef<IGestionnaireListeTokenSAV> FGestionnaire;
  TKVCustomSkinPanel* FPanelBouton = nullptr;  // children: Qt frees them
  TKVButton* FBtnValider = nullptr;
  TKVButton* FBtnAnnuler = nullptr;
  TKVSkinListe* FListeTokenSAV = nullptr;
  TActionList FActionSupprimer;
  TAction* FActionSupprimerSelection = nullptr;  // owned by FActionSupprimer
};
