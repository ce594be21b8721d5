// A skinned list panel on a window for the panel's tests: one text column over a display
// table whose lines may have parents (a tree), sorted by a key the screen sets.
#pragma once

#include <QApplication>
#include <QLocale>
#include <QTest>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "console/lists/KVSkinListe.h"
#include "console/lists/grid/KVAscenseursListe.h"

namespace panneau_essai
{
struct TLignePanneau
{
  std::uint32_t Pere = 0;
  bool Deployable = false;
  bool Deploye = false;
  std::int32_t ValeurTri = 0;
  bool Visible = false;
  std::int32_t Cle = 0;
};
KV_RECORD(TLignePanneau, KV_CHAMP(TLignePanneau, Pere), KV_CHAMP(TLignePanneau, Deployable),
          KV_CHAMP(TLignePanneau, Deploye), KV_CHAMP(TLignePanneau, ValeurTri), KV_CHAMP(TLignePanneau, Visible),
          KV_CHAMP(TLignePanneau, Cle))

class TTablePanneau : public TXiTableAffListe<TLignePanneau>
{
public:
  // The screen's sort: by Cle in this direction.
  std::int32_t Sens = 1;
  // The texts of the lines (a grouped line shows its text itself).
  const std::map<std::uint32_t, std::string>* Textes = nullptr;
  std::int32_t ComparerContenusPourTri(const TLignePanneau& A, const TLignePanneau& B) override
  {
    return Sens * ((A.Cle > B.Cle) - (A.Cle < B.Cle));
  }
  bool GetInfoCumul(std::uint32_t ANumero, TypeInfoCumul& C) override
  {
    const TLignePanneau* l = Ligne(ANumero);
    if (!l || (!l->Deployable && l->Pere == 0)) return false;
    C.CreateLevel(l->Deploye, l->Pere == 0 ? 1 : 2, 3, dcLigne);
    if (const auto i = Textes->find(ANumero); i != Textes->end()) C.Texte = i->second;
    C.OptionsCumul = l->Deployable ? TypeOptionsCumul{ocSelectionnable, ocDeployable} : TypeOptionsCumul{ocSelectionnable};
    return true;
  }
  void Trier(std::int32_t ASens)
  {
    Sens = ASens;
    GetMajValeurTri()->Actualiser();
  }
};

class TColonnePanneau : public TInfoColonne
{
public:
  TColonnePanneau(const std::string& ANom, const std::map<std::uint32_t, std::string>* ATextes)
      : TInfoColonne(ANom, ANom, ANom, 140, "", false, nullptr), FTextes(ATextes)
  {
  }
  bool GetInfosCell(std::uint32_t ANumero, TListORBDrawState, TypeInfosCell& C) override
  {
    const auto i = FTextes->find(ANumero);
    C = TypeInfosCell::CreateStd(i == FTextes->end() ? std::string() : i->second, taLeftJustify, "");
    return true;
  }

private:
  const std::map<std::uint32_t, std::string>* FTextes;
};

// A line: its text, the index (in the given order) of its parent or -1.
struct TLigneEssai
{
  std::string Texte;
  std::int32_t Pere = -1;
};

struct TPanneauEssai
{
  QWidget Fenetre;
  TKVCustomSkinListe* Liste;
  TTablePanneau Table;
  std::map<std::uint32_t, std::string> Textes;
  std::vector<std::uint32_t> Numeros;  // in the given order

  explicit TPanneauEssai(const std::vector<TLigneEssai>& ALignes, TORBOptions AOptions = TORBOptions{AvecMultiSelec},
                         std::int32_t AFixedRows = 1)
  {
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    Liste = new TKVCustomSkinListe(&Fenetre);
    Table.Textes = &Textes;
    Table.DefinirChampsArbre("Pere", "Deployable", "Deploye", "ValeurTri", "Visible");
    for (std::size_t i = 0; i < ALignes.size(); ++i)
    {
      TLignePanneau l;
      l.Cle = static_cast<std::int32_t>(i);
      if (ALignes[i].Pere >= 0)
      {
        l.Pere = Numeros[static_cast<std::size_t>(ALignes[i].Pere)];
        TLignePanneau p = Table.Element(l.Pere);
        p.Deployable = p.Deploye = true;
        Table.Modifier(l.Pere, p);
      }
      const std::uint32_t n = Table.Ajouter(l);
      Numeros.push_back(n);
      Textes[n] = ALignes[i].Texte;
    }
    Table.GetMajValeurTri()->Actualiser();
    Table.GetMajVisibilite()->MettreAJour();
    Liste->SetORBOptions(AOptions);
    G().AjouterColonne(std::make_unique<TColonnePanneau>("texte", &Textes));
    G().SetFixedCols(0);
    Liste->SetFixedRows(AFixedRows);
    G().LierInterfaceur(Table.Interfaceur());
    G().SetDefaultRowHeight(20);
    G().SetRowCount(Table.GetNombreLignes() + AFixedRows);
    G().ReinitialiserPosition();
    Fenetre.resize(320, 300);
    Liste->setGeometry(0, 0, 320, 300);
    Fenetre.show();
    QApplication::processEvents();
  }
  ~TPanneauEssai() { G().DelierInterfaceur(); }
  TKovalinListe& G() { return Liste->Grille(); }
  // The texts of the data rows of positive height, in row order.
  std::vector<std::string> LignesMontrees()
  {
    std::vector<std::string> v;
    for (std::int32_t r = G().FixedRows(); r < G().RowCount(); ++r)
      if (G().RowHeight(r) > 0) v.push_back(Textes[G().LigneEnNumero(r)]);
    return v;
  }
  // The row showing line ANumero.
  std::int32_t RangeeDe(std::uint32_t ANumero)
  {
    for (std::int32_t r = G().FixedRows(); r < G().RowCount(); ++r)
      if (G().LigneEnNumero(r) == ANumero) return r;
    return -1;
  }
};
}  // namespace panneau_essai
