/*
 * Builds column descriptions, groups them under super-columns and sorts them. A super-column
 * starts from its first sub-column and absorbs the others one at a time, holding copies, so later
 * changes to the originals do not reach it.
 */
#include "console/shell/interfaces/Type_DescriptifColonne.h"

#include <algorithm>

#include "framework/core/Format.h"

TypeDescriptifColonne TypeDescriptifColonne::Create(const std::string& ANom, const std::string& ALibelleCourt,
                                                    const std::string& ALibelleLong, const std::string& AHint,
                                                    bool AVisible, bool AToujoursVisible, bool AFixe, std::int32_t ARang,
                                                    std::int32_t AIndexSurcolonne)
{
  TypeDescriptifColonne r;
  r.Nom = ANom;
  r.LibelleCourt = ALibelleCourt;
  r.LibelleLong = ALibelleLong;
  r.Hint = AHint;
  r.Visible = AVisible;
  r.ToujoursVisible = AToujoursVisible;
  r.Fixe = AFixe;
  r.Rang = ARang;
  r.IndexSurcolonne = AIndexSurcolonne;
  return r;
}

// Leaves EstAutogen false: a caller wanting joined names and titles has to set it before adding
// the next sub-column.
TypeDescriptifColonne TypeDescriptifColonne::CreateSurcol(const std::string& ALibelle,
                                                          const TypeDescriptifColonne& APremiereSouscolonne)
{
  const TypeDescriptifColonne& s = APremiereSouscolonne;
  TypeDescriptifColonne r;
  r.Nom = Format("Surcol_%d", {s.IndexSurcolonne});
  r.LibelleCourt = r.LibelleLong = ALibelle;
  r.Hint = s.Hint;
  r.Visible = s.Visible;
  r.ToujoursVisible = s.ToujoursVisible;
  r.Fixe = s.Fixe;
  r.Cumulable = s.Cumulable;
  r.Cumulee = s.Cumulee;
  r.Rang = s.Rang;
  r.IndexSurcolonne = s.IndexSurcolonne;
  r.Souscolonnes = {s};
  return r;
}

void TypeDescriptifColonne::AjouterSouscolonne(const TypeDescriptifColonne& ASouscolonne)
{
  const TypeDescriptifColonne& s = ASouscolonne;
  if (EstAutogen)
  {
    Nom += " / " + s.Nom;
    LibelleCourt += " / " + s.LibelleCourt;
    LibelleLong += " / " + s.LibelleLong;
  }
  Hint += " / " + s.Hint;
  // A flag set on one sub-column is enough to set it on the whole; Rang stays that of the first.
  Visible = Visible || s.Visible;
  ToujoursVisible = ToujoursVisible || s.ToujoursVisible;
  Fixe = Fixe || s.Fixe;
  Cumulable = Cumulable || s.Cumulable;
  Cumulee = Cumulee || s.Cumulee;
  Souscolonnes.push_back(s);
}

void TUtilitaireDescriptifColonne::Trier(std::vector<TypeDescriptifColonne>& ADescriptifs)
{
  if (ADescriptifs.size() <= 1) return;
  // FixedRight outweighs Rang: a fixed right column of Rang 1 comes after an ordinary one of Rang
  // 9. Columns equal on all three tests may end in either order.
  std::sort(ADescriptifs.begin(), ADescriptifs.end(), [](const TypeDescriptifColonne& A, const TypeDescriptifColonne& B) {
    if (A.FixedRight != B.FixedRight) return !A.FixedRight;
    if (A.Rang != B.Rang) return A.Rang < B.Rang;
    return A.Visible && !B.Visible;
  });
}
