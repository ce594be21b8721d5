// A content provider over a real display table for the selection list's tests, a host
// that records what the frame tells it, and a window holding a frame. The provider
// records the calls it receives, in order; its answers are fields and hooks a test sets.
// Header only; main thread.
#pragma once

#include <QApplication>
#include <QLocale>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/lists/XiTableAffListe.h"
#include "console/lists/selection/KVListeSelec.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace contenu_essai
{
struct TLigneSelecEssai
{
  std::int32_t ValeurTri = 0;
};
// In the record's own namespace: elsewhere the table would have no lines.
KV_RECORD(TLigneSelecEssai, KV_CHAMP(TLigneSelecEssai, ValeurTri))

class TTableSelecEssai : public TXiTableAffListe<TLigneSelecEssai>
{
public:
  TTableSelecEssai() { DefinirChampsArbre("", "", "", "ValeurTri", ""); }
};

// The lines are "Ligne 00000" .. in column 0 and their number in column 1.
class TContenuEssai : public TContenuSelec
{
public:
  explicit TContenuEssai(std::int32_t ANombre = 10000) { Remplir(ANombre); }

  // ANombre lines (a reload then reports them).
  void Remplir(std::int32_t ANombre)
  {
    Nombre = ANombre;
    Textes.clear();
    Numeros.clear();
    TLigneSelecEssai l;
    for (std::int32_t i = 0; i < ANombre; ++i)
    {
      l.ValeurTri = i;
      Numeros.push_back(Table.Ajouter(l));
      Textes.push_back(Texte(i));
    }
  }
  static std::string Texte(std::int32_t ALigne)
  {
    char b[32];
    std::snprintf(b, sizeof b, "Ligne %05d", static_cast<int>(ALigne));
    return b;
  }
  // The calls received, in order, and how many there were of one name.
  void Noter(const std::string& AAppel) { Appels.push_back(AAppel); }
  std::int32_t NombreAppels(const std::string& AAppel) const
  {
    std::int32_t n = 0;
    for (const auto& a : Appels) n += a == AAppel;
    return n;
  }

  TTableSelecEssai Table;
  std::int32_t Nombre = 0;
  std::vector<std::string> Textes;
  std::vector<std::uint32_t> Numeros;
  std::vector<std::string> Appels;
  // Answers.
  bool EchecCharger = false;
  bool AccepterValidation = true;
  bool LeverValidation = false;
  bool EchecRechargementApresRefus = false;
  std::map<std::int32_t, TypeEtatCoche> EtatsInitiaux;
  std::vector<std::int32_t> CochesAuChargement;  // what Charger gives back, when not empty
  // Hooks; unset: the base class's answer.
  std::function<bool(std::int32_t)> Cochable, Bloquee;
  std::function<bool(std::int32_t, std::int32_t)> Compatibles;
  std::function<std::vector<std::int32_t>(std::int32_t)> Liees;
  std::function<bool(TListeSelec*, const std::vector<std::int32_t>&, const std::vector<std::int32_t>&)> Validable;

  TRef<IInterfaceurListe> GetInterfaceur() override { return Table.Interfaceur(); }
  void SetListeSelec(TListeSelec*) override { Noter("SetListeSelec"); }
  void Trier(TListeSelec*, std::int32_t, std::int32_t) override { Noter("Trier"); }
  void SurAffichageInitialise(TListeSelec*) override { Noter("SurAffichageInitialise"); }
  bool Charger(TListeSelec*, std::vector<std::int32_t>& ACoches, std::vector<std::int32_t>&, std::int32_t& ANbLignes,
               std::uint8_t AMode) override
  {
    Noter("Charger " + std::to_string(AMode));
    if (EchecCharger) return true;
    if (EchecRechargementApresRefus && NombreAppels("Valider") > 0) return true;
    ANbLignes = Nombre;
    if (!CochesAuChargement.empty()) ACoches = CochesAuChargement;
    return false;
  }
  bool Valider(TListeSelec*, const std::vector<std::int32_t>& ACoches, const std::vector<std::int32_t>&) override
  {
    Noter("Valider");
    DernieresCochesValidees = ACoches;
    if (LeverValidation) throw std::runtime_error("validation impossible");
    return AccepterValidation;
  }
  std::vector<std::int32_t> DernieresCochesValidees;
  TypeEtatCoche GetEtatCocheInitial(TListeSelec*, std::int32_t ALigne) override
  {
    const auto i = EtatsInitiaux.find(ALigne);
    return i == EtatsInitiaux.end() ? cEtatDecoche : i->second;
  }
  bool EstCochable(std::int32_t ALigne) override { return Cochable ? Cochable(ALigne) : TContenuSelec::EstCochable(ALigne); }
  bool EstCocheBloquee(std::int32_t ALigne) override
  {
    return Bloquee ? Bloquee(ALigne) : TContenuSelec::EstCocheBloquee(ALigne);
  }
  bool SontCochesCompatibles(TListeSelec* AListeSelec, std::int32_t A, std::int32_t B) override
  {
    return Compatibles ? Compatibles(A, B) : TContenuSelec::SontCochesCompatibles(AListeSelec, A, B);
  }
  std::vector<std::int32_t> GetLignesLiees(std::int32_t ALigne) override
  {
    return Liees ? Liees(ALigne) : TContenuSelec::GetLignesLiees(ALigne);
  }
  bool PeutValider(TListeSelec* AListeSelec, const std::vector<std::int32_t>& C, const std::vector<std::int32_t>& D) override
  {
    return Validable ? Validable(AListeSelec, C, D) : TContenuSelec::PeutValider(AListeSelec, C, D);
  }
  std::string GetTexteCellule(TListeSelec*, std::int32_t AColonne, std::int32_t ALigne) override
  {
    if (ALigne < 0 || ALigne >= static_cast<std::int32_t>(Textes.size())) return {};
    return AColonne == 0 ? Textes[static_cast<std::size_t>(ALigne)] : std::to_string(ALigne);
  }
  std::string GetTexteTitre(TListeSelec*, std::int32_t AColonne, TypeLigneTitre) override
  {
    return AColonne == 0 ? "Nom" : "Numéro";
  }
};

// A host that records what the frame tells it.
class TConteneurEssai : public IContainerListeSelec
{
public:
  std::int32_t QueryInterface(const TGUID& AIID, void** AObj) override
  {
    if (AIID == IContainerListeSelec::IID || AIID == IInterface::IID)
    {
      *AObj = static_cast<IContainerListeSelec*>(this);
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  std::int32_t _AddRef() override { return 1; }
  std::int32_t _Release() override { return 1; }

  void SurChangementSelection(IListeSelec*) override { ++ChangementsSelection; }
  void SurValidation(IListeSelec*, std::int32_t AResultat) override { Validations.push_back(AResultat); }
  void SurModification(IListeSelec*, std::int32_t AGenre, std::int32_t ALigne) override
  {
    Modifications.push_back({AGenre, ALigne});
  }
  void SurEdition(IListeSelec*, bool AEnCours) override { Editions.push_back(AEnCours); }
  void SurDimensionnement(IListeSelec*, std::int32_t ALargeur, std::int32_t AHauteur) override
  {
    Dimensions.push_back({ALargeur, AHauteur});
  }

  std::int32_t ChangementsSelection = 0;
  std::vector<std::int32_t> Validations;
  std::vector<std::pair<std::int32_t, std::int32_t>> Modifications;
  std::vector<bool> Editions;
  std::vector<std::pair<std::int32_t, std::int32_t>> Dimensions;
};

// A shown window with a frame (with the recording host unless told otherwise) and a
// provider of ANombre lines, not loaded yet.
struct TFenetreSelec
{
  QWidget Fenetre;
  TConteneurEssai Conteneur;
  TListeSelec* Liste = nullptr;
  TPossede<TContenuEssai> Contenu;

  explicit TFenetreSelec(std::int32_t ANombre = 10000, bool AAvecConteneur = true)
      : Contenu(Nouveau<TContenuEssai>(ANombre))
  {
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    Liste = new TListeSelec(&Fenetre, AAvecConteneur ? &Conteneur : nullptr);
    Fenetre.resize(420, 320);
    Liste->setGeometry(0, 0, 420, 320);
    Fenetre.show();
    QApplication::processEvents();
  }
  ~TFenetreSelec()
  {
    // The provider outlives the frame's binding to it.
    delete Liste;
  }
  bool Charger(std::uint32_t AOptions) { return Liste->Charger(Contenu.get(), AOptions); }
  TKovalinListe& G() { return Liste->ListeChoix()->Grille(); }
};
}  // namespace contenu_essai
