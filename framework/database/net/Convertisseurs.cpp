/*
 * Keeps converters under string names in one dictionary and runs them at two moments: once the
 * base is read, or after a given table class is read. Registration also fills a second index, a
 * list of names for post-read converters and a map from table class to converters for post-table
 * ones, and the Traiter methods walk these in registration order. Both return an empty reference
 * when nothing went wrong. Cardinal translators sit in the same dictionary and are reached by name
 * through an interface query.
 */
#include "framework/database/net/Convertisseurs.h"

#include "framework/core/Format.h"

KV_CLASSE_IMPL(TTranslateurCardinal)

namespace
{
// The titled parent result is created on the first error only, so a run without errors leaves
// AResultat empty and callers can test it as a success flag.
void Ajouter(TRef<IResultat>& AResultat, const std::string& ATitre, IResultat* AErreur)
{
  if (!AErreur) return;
  if (!AResultat) AResultat = NouveauRef<TErreur>(ATitre);
  AResultat->AjouterResultat(AErreur);
}
}  // namespace

void TTranslateurCardinal::AjouterTranslation(std::uint32_t AAncienneValeur, std::uint32_t ANouvelleValeur)
{
  if (!FTranslations.emplace(AAncienneValeur, ANouvelleValeur).second)
    throw Exception(Convertisseurs_RS_TranslationEnDouble_D, {static_cast<std::int64_t>(AAncienneValeur)});
}

std::uint32_t TTranslateurCardinal::Translater(std::uint32_t AAncienneValeur)
{
  // After AjouterTranslation(12, 40), 12 gives 40 and 13 gives 0; 0 returns early, so a
  // translation registered for 0 has no effect here.
  if (AAncienneValeur == 0) return 0;
  auto it = FTranslations.find(AAncienneValeur);
  return it == FTranslations.end() ? 0 : it->second;
}

void TDictionnaireConvertisseurs::AjouterConvertisseur(const std::string& ANom, TRef<IInterface> AConvertisseur)
{
  // A taken name leaves before the list is touched, so the ignored object is not scheduled.
  if (!FDictionnaire.emplace(ANom, AConvertisseur).second) return;
  if (Supports<IConvertisseurPostLecture>(AConvertisseur.get())) FListeConvertisseursPostLecture.push_back(ANom);
}

void TDictionnaireConvertisseurs::AjouterConvertisseurPostTable(const std::string& ANom, TRef<IInterface> AConvertisseur,
                                                               const std::vector<TClassXiCS>& AExecuterApres)
{
  if (!FDictionnaire.emplace(ANom, AConvertisseur).second) return;
  // The converter is filed under each listed class: with two classes it runs once after each of
  // them.
  if (TRef<IConvertisseurPostTable> c = Supports<IConvertisseurPostTable>(AConvertisseur.get()))
    for (const TClassXiCS& classe : AExecuterApres) FConvertisseursPostTable[classe].push_back(c);
}

void TDictionnaireConvertisseurs::AjouterTranslateurCardinal(const std::string& ANom)
{
  AjouterConvertisseur(ANom, NouveauRef<TTranslateurCardinal>());
}

IInterface* TDictionnaireConvertisseurs::Objet(const std::string& ANom) const
{
  auto it = FDictionnaire.find(ANom);
  if (it == FDictionnaire.end()) throw Exception(Convertisseurs_RS_NomInconnu_S, {ANom});
  return it->second.get();
}

void TDictionnaireConvertisseurs::AjouterTranslation(const std::string& ANom, std::uint32_t AAncienneValeur,
                                                     std::uint32_t ANouvelleValeur)
{
  if (TRef<ITranslateurCardinal> t = Supports<ITranslateurCardinal>(Objet(ANom))) t->AjouterTranslation(AAncienneValeur, ANouvelleValeur);
}

std::uint32_t TDictionnaireConvertisseurs::Translater(const std::string& ANom, std::uint32_t AAncienneValeur)
{
  TRef<ITranslateurCardinal> t = Supports<ITranslateurCardinal>(Objet(ANom));
  return t ? t->Translater(AAncienneValeur) : 0;
}

TRef<IResultat> TDictionnaireConvertisseurs::TraiterPostLecture()
{
  TRef<IResultat> resultat;
  const std::string titre = LoadResString(Convertisseurs_RS_TitrePostLecture);
  for (const std::string& nom : FListeConvertisseursPostLecture)
  {
    // Supprimer clears only the dictionary, so a listed name may no longer resolve, or may resolve
    // to an object without this interface; both are skipped.
    auto it = FDictionnaire.find(nom);
    if (it == FDictionnaire.end()) continue;
    TRef<IConvertisseurPostLecture> c = Supports<IConvertisseurPostLecture>(it->second.get());
    if (!c) continue;
    TRef<IResultat> e;
    try
    {
      e = c->Convertir();
    }
    catch (const Exception& ex)
    {
      e = NouveauRef<TErreur>(ex.Message());
    }
    Ajouter(resultat, titre, e.get());
  }
  return resultat;
}

TRef<IResultat> TDictionnaireConvertisseurs::TraiterPostTable(TClassXiCS AXiClass)
{
  TRef<IResultat> resultat;
  auto it = FConvertisseursPostTable.find(AXiClass);
  if (it == FConvertisseursPostTable.end()) return resultat;
  const std::string titre = LoadResString(Convertisseurs_RS_TitrePostTable);
  for (const TRef<IConvertisseurPostTable>& c : it->second) Ajouter(resultat, titre, c->ConvertirTable(AXiClass).get());
  return resultat;
}
