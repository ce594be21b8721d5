// The connections panel of the security screen: the addresses (and the machines behind
// them) the server saw lately, with the time of their last event, whether they are
// suspended and how often they were. Its owner feeds it from the security cache and
// answers its two buttons (read again, free the suspended addresses): the panel never
// calls the server. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "console/lists/grid/KVInfoColonneClientGraphique.h"
#include "console/ui/panels/KVFrame.h"
#include "framework/administration/I_ServiceSecuriteServeurTCP.h"
#include "framework/core/ResourceStrings.h"

class TGestionCacheParametresSecurite;
class TKVButton;
class TKVCustomSkinPanel;
class TKVLabel;
class TKVSkinListe;
class TFrameCP_PanneauControleSecuriteClientServeur;

KV_RESOURCESTRING(FrameCP_PanneauControleSecurite_RS_AdressesIPConnectees, "Adresses IP connectées")
KV_RESOURCESTRING(FrameCP_PanneauControleSecurite_RS_Rafraichir, "Rafraîchir")
KV_RESOURCESTRING(FrameCP_PanneauControleSecurite_RS_DebloquerIPSuspendues, "Débloquer les IP suspendues")
KV_RESOURCESTRING(FrameCP_PanneauControleSecurite_RS_Dernieres60, "Dernières connexions TCP (60 dernières minutes)")
KV_RESOURCESTRING(FrameCP_PanneauControleSecurite_RS_Dernieres30, "Dernières connexions TCP (30 dernières minutes)")
KV_RESOURCESTRING(FrameCP_PanneauControleSecurite_RS_Dernieres10, "Dernières connexions TCP (10 dernières minutes)")
KV_RESOURCESTRING(FrameCP_PanneauControleSecurite_RS_Heure, "Heure")
KV_RESOURCESTRING(FrameCP_PanneauControleSecurite_RS_IP, "IP")
KV_RESOURCESTRING(FrameCP_PanneauControleSecurite_RS_AdresseIP, "Adresse IP")
KV_RESOURCESTRING(FrameCP_PanneauControleSecurite_RS_Etat, "État")
KV_RESOURCESTRING(FrameCP_PanneauControleSecurite_RS_HintEtat,
                  "S : Machine dont l'adresse IP est suspendue, elle n'a momentanément pas accès au serveur")
KV_RESOURCESTRING(FrameCP_PanneauControleSecurite_RS_NbSusp, "Nb. sus.")
KV_RESOURCESTRING(FrameCP_PanneauControleSecurite_RS_NombreSuspensions, "Nombre de suspensions")

KV_ENUM(TypeColListIPPosteConnecte, std::uint8_t, colPosteconnecteHeure, colPosteconnecteIP, colPosteconnecteEtat,
        colPosteconnecteNbSusp)

// The list's name of a column ("ColPosteconnecteHeure"...).
std::string NomColListIPPosteConnecte(TypeColListIPPosteConnecte AColonne);

// What a data cell shows: its text and how it is drawn.
struct TypeCelluleIPPosteConnecte
{
  std::string Texte;
  bool Gras = false;
  bool Italique = false;
  bool Centre = false;
  bool TexteRouge = false;
  bool FondRouge = false;
  friend bool operator==(const TypeCelluleIPPosteConnecte&, const TypeCelluleIPPosteConnecte&) = default;
};

// A column of the list; its cells are drawn by the panel.
class TInfoColonneORBSortedStringListIPPosteConnecte : public TKVInfoColonneSuppressionDefinirColonnesAEradiquer
{
  KV_CLASSE(TInfoColonneORBSortedStringListIPPosteConnecte, TKVInfoColonneSuppressionDefinirColonnesAEradiquer)
  using TKVInfoColonneSuppressionDefinirColonnesAEradiquer::TKVInfoColonneSuppressionDefinirColonnesAEradiquer;

  // Created under the column's list name, added to AListe's grid (which owns it).
  static TInfoColonneORBSortedStringListIPPosteConnecte& CreateCol(TFrameCP_PanneauControleSecuriteClientServeur* AFiche,
                                                                   TKVSkinListe& AListe,
                                                                   TypeColListIPPosteConnecte AColonne,
                                                                   std::int32_t ALargeur,
                                                                   const std::string& ADefaultHintCelluleTitre);

  TypeColListIPPosteConnecte Colonne() const { return FColonne; }
  void DessinerCellule(std::int32_t ACol, std::int32_t ARow, const TRect& ARect, TListORBDrawState AState) override;
  void DessinerCelluleTitre(std::int32_t ACol, std::int32_t ARow, const TRect& ARect, TListORBDrawState AState) override;

private:
  TFrameCP_PanneauControleSecuriteClientServeur* FFiche = nullptr;
  TypeColListIPPosteConnecte FColonne = colPosteconnecteHeure;
};

class TFrameCP_PanneauControleSecuriteClientServeur : public TKVSkinFrame
{
  KV_CLASSE(TFrameCP_PanneauControleSecuriteClientServeur, TKVSkinFrame)
  explicit TFrameCP_PanneauControleSecuriteClientServeur(QWidget* AOwner);
  ~TFrameCP_PanneauControleSecuriteClientServeur() override;

  // The security level and the connected addresses of the cache, then the list rebuilt.
  void Afficher(TGestionCacheParametresSecurite* ACache);
  // The level's caption, the sort key from the list's first sort column, the columns.
  void Reconstruire();
  void SetListeVisible(bool AVisible);
  // How many rows hold the address of ALigne, whatever their machine.
  std::int32_t NombreEnregistremenIPDansListeIPPosteConnecte(const TypeIPPosteConnecte& ALigne) const;

  // Set by the owner: read the server again, and free its suspended addresses.
  void SetOnRafraichir(std::function<void()> AGestionnaire) { FOnRafraichir = std::move(AGestionnaire); }
  void SetOnViderListeIPSuspendues(std::function<void()> AGestionnaire)
  {
    FOnViderListeIPSuspendues = std::move(AGestionnaire);
  }

  // Handlers.
  void ORBSpeedButtonRafraichirClick();
  void KVbsSkinButtonViderListeIPSuspendues1Click();
  // The address column takes the width the others leave.
  void ORBSortedStringListIPPosteConnecteResize();

  // The columns' drawing (ARow: the grid's row).
  void DessinerCellule(TypeColListIPPosteConnecte AColonne, std::int32_t ARow, const TRect& ARect);
  void DessinerCelluleTitre(TypeColListIPPosteConnecte AColonne, const TRect& ARect);
  // Display line ALigne (1-based) in the current order; false when the table has none.
  bool Cellule(std::int32_t ALigne, TypeColListIPPosteConnecte AColonne, TypeCelluleIPPosteConnecte& ACellule) const;
  std::int32_t NombreLignes() const;

  std::int32_t NiveauSecurite() const { return FNiveauSecurite; }
  // 1 time, 2 address, 3 state, 4 suspensions.
  std::int32_t Tri() const { return FTri; }
  TKVSkinListe* Liste() const { return FORBSortedStringListIPPosteConnecte; }
  TKVLabel* LabelDerniereConnexion() const { return FLabelDerniereConnexion; }
  TKVLabel* LabelIPPosteConnecte() const { return FLabelIPPosteConnecte; }
  TKVButton* BoutonRafraichir() const { return FORBSpeedButtonRafraichir; }
  TKVButton* BoutonViderListeIPSuspendues() const { return FKVbsSkinButtonViderListeIPSuspendues1; }

protected:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;

private:
  class TXiIPPosteConnecte;

  void Disposer();
  // The sort key from the list's first sort column; time for a list without one.
  void LireTri();
  // The row shown at display line ALigne, or nullptr.
  const TypeIPPosteConnecte* LigneAffichee(std::int32_t ALigne) const;

  TKVCustomSkinPanel* FPanelDerniereConnexion = nullptr;
  TKVCustomSkinPanel* FPanel1 = nullptr;
  TKVLabel* FLabelDerniereConnexion = nullptr;
  TKVButton* FORBSpeedButtonRafraichir = nullptr;
  TKVCustomSkinPanel* FORBPanelIPPosteConnecte = nullptr;
  TKVLabel* FLabelIPPosteConnecte = nullptr;
  TKVSkinListe* FORBSortedStringListIPPosteConnecte = nullptr;
  TKVCustomSkinPanel* FKVSkinPanel1 = nullptr;
  TKVButton* FKVbsSkinButtonViderListeIPSuspendues1 = nullptr;

  std::unique_ptr<TXiIPPosteConnecte> FTable;
  std::int32_t FNiveauSecurite = 0;
  std::int32_t FTri = 1;
  std::function<void()> FOnRafraichir;
  std::function<void()> FOnViderListeIPSuspendues;
};
