/*
 * Ties the fields of an options record to paths in a property set, and moves that set to and from
 * XML. One routine, Lier, serves both directions: in mlInitWrapper mode it copies record and
 * defaults into the two property sets, and in mlValidWrapper mode it copies the values back into
 * the record. Reading therefore goes file, DOM, FValeurOptions, then record through Valider, while
 * writing starts from FValeurOptions. Static initialisation registers the two concrete groups and
 * a start-up routine, which builds each declared wrapper, lets it read its file into the global
 * record and drops it.
 */
#include "framework/application/OptionsWrapper.h"

#include <pugixml.hpp>

#include <cstdio>
#include <filesystem>

#include "framework/application/I_MessageSimple.h"
#include "framework/application/InitialisationPlateforme.h"
#include "framework/application/SauvegardeurXML.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/FichierTexte.h"
#include "framework/core/Format.h"
#include "framework/core/JournalException.h"
#include "framework/core/LigneDeCommande.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/core/SurchargeRepertoiresWindows.h"
#include "platform/core/Fichiers.h"

KV_CLASSE_IMPL(TOptionsWrapper)
KV_CLASSE_IMPL(TOptionsWrapperTable)
KV_CLASSE_IMPL(TOptionsWrapperLibrairies)
KV_CLASSE_IMPL(TOptionsWrapperCommunProduits)

namespace
{
bool g_lectureSansQuestion = false;

// A damaged file goes aside (one earlier damaged copy replaced) so that the next start
// does not meet it again and someone can still read what it held; the journal says so.
void MettreDeCote(const std::string& AFichier)
{
  const std::string cote = TOptionsWrapper::FichierMisDeCote(AFichier);
  std::error_code ec;
  // A missing earlier copy is no error here, and rename overwrites ec, so the test below sees the
  // result of the rename alone.
  std::filesystem::remove(cote, ec);
  std::filesystem::rename(AFichier, cote, ec);
  // When the rename fails the file is deleted instead: its content is lost, but the next start
  // does not stumble on it.
  if (ec) std::filesystem::remove(AFichier, ec);
  JournaliserExceptionCourante("Fichier d'options illisible mis de côté (" + cote + ")");
}

std::vector<TOptionsWrapper::TypeClasseOptionsWrapper>& Declares()
{
  // A local static is built at its first use, so Declarer can be called from the static
  // initialisers of other translation units, whatever order they run in.
  static std::vector<TOptionsWrapper::TypeClasseOptionsWrapper> d;
  return d;
}

// AConversion is the accessor matching T, which lets one body serve all the scalar types. AValDef
// is read in mlInitWrapper mode only. In the other mode a path absent from AValeurs leaves *AVal
// as it was, so a file that lacks an option does not reset it.
template <class T>
void LierValeur(TProprietes& AValeurs, TProprietes& ADefauts, const std::string& APath, T* AVal, const T* AValDef,
                TypeModeLiaison AMode, T (TProprietes::TypeValeurProp::*AConversion)() const)
{
  if (AMode == mlInitWrapper)
  {
    AValeurs.Affecter(APath, TProprietes::TypeValeurProp(*AVal));
    ADefauts.Affecter(APath, TProprietes::TypeValeurProp(*AValDef));
    return;
  }
  TProprietes::TypeValeurProp v;
  if (AValeurs.TryGetValeur(APath, v)) *AVal = (v.*AConversion)();
}

const std::string& DossierInterne()
{
  // Computed at the first call and kept for the life of the process.
  static const std::string d = DossierInterneApplication();
  return d;
}

// The options' own reading at the program's initialisation.
const bool g_lectureDeclaree = [] {
  // The routine is only registered here. The reading itself waits until the initialisation
  // routines run, when the two declarations below are in the list.
  AjouterRoutineInitialisation(&TOptionsWrapper::LireFichiersDeclares, true);
  TOptionsWrapper::Declarer([] { return std::unique_ptr<TOptionsWrapper>(new TOptionsWrapperLibrairies()); });
  TOptionsWrapper::Declarer([] { return std::unique_ptr<TOptionsWrapper>(new TOptionsWrapperCommunProduits()); });
  return true;
}();
}  // namespace

TOptionsWrapper::TOptionsWrapper() = default;
TOptionsWrapper::~TOptionsWrapper() = default;

// NomsValeurs is indexed from PremierOrdinal: with MinValue 2 and MaxValue 4 it receives three
// names, and index 0 names ordinal 2. A null AType leaves the type name and the list of names
// empty.
void TOptionsWrapper::AjouterInfo(const std::string& APathProp, const std::string& ADescr, PTypeInfo AType)
{
  TAutreInfo info;
  info.Description = ADescr;
  if (AType)
  {
    info.NomType = AType->Nom ? AType->Nom : "";
    PTypeInfo valeurs = AType;
    // The names belong to the elements of a set, so the bounds and names come from its component
    // type, while NomType keeps the name of the set type.
    if (AType->Kind == tkSet && AType->Composant) valeurs = AType->Composant();
    info.PremierOrdinal = valeurs->MinValue;
    for (std::int64_t i = valeurs->MinValue; i <= valeurs->MaxValue; ++i)
    {
      const char* n = valeurs->NomValeur(i);
      // A value without a name still takes a place in the list, otherwise the names after it would
      // shift to the wrong ordinals.
      info.NomsValeurs.emplace_back(n ? n : "");
    }
  }
  FAutresInfos[APathProp] = std::move(info);
}

// The Bind overloads differ only in the accessor they pass to LierValeur. The description is
// recorded in mlInitWrapper mode alone, since validation adds no option.
void TOptionsWrapper::Bind(const std::string& P, std::int32_t* V, const std::int32_t* D, const std::string& ADescr,
                           TypeModeLiaison M)
{
  LierValeur(FValeurOptions, FValeursParDefaut, P, V, D, M, &TProprietes::TypeValeurProp::EnInteger);
  if (M == mlInitWrapper) AjouterInfo(P, ADescr, nullptr);
}

void TOptionsWrapper::Bind(const std::string& P, std::uint32_t* V, const std::uint32_t* D, const std::string& ADescr,
                           TypeModeLiaison M)
{
  LierValeur(FValeurOptions, FValeursParDefaut, P, V, D, M, &TProprietes::TypeValeurProp::EnCardinal);
  if (M == mlInitWrapper) AjouterInfo(P, ADescr, nullptr);
}

void TOptionsWrapper::Bind(const std::string& P, std::int64_t* V, const std::int64_t* D, const std::string& ADescr,
                           TypeModeLiaison M)
{
  LierValeur(FValeurOptions, FValeursParDefaut, P, V, D, M, &TProprietes::TypeValeurProp::EnInt64);
  if (M == mlInitWrapper) AjouterInfo(P, ADescr, nullptr);
}

void TOptionsWrapper::Bind(const std::string& P, double* V, const double* D, const std::string& ADescr,
                           TypeModeLiaison M)
{
  LierValeur(FValeurOptions, FValeursParDefaut, P, V, D, M, &TProprietes::TypeValeurProp::EnDouble);
  if (M == mlInitWrapper) AjouterInfo(P, ADescr, nullptr);
}

void TOptionsWrapper::Bind(const std::string& P, std::string* V, const std::string* D, const std::string& ADescr,
                           TypeModeLiaison M)
{
  LierValeur(FValeurOptions, FValeursParDefaut, P, V, D, M, &TProprietes::TypeValeurProp::EnString);
  if (M == mlInitWrapper) AjouterInfo(P, ADescr, nullptr);
}

void TOptionsWrapper::Bind(const std::string& P, bool* V, const bool* D, const std::string& ADescr, TypeModeLiaison M)
{
  LierValeur(FValeurOptions, FValeursParDefaut, P, V, D, M, &TProprietes::TypeValeurProp::EnBoolean);
  if (M == mlInitWrapper) AjouterInfo(P, ADescr, nullptr);
}

void TOptionsWrapper::BindEnum(const std::string& P, std::uint8_t* V, const std::uint8_t* D, const std::string& ADescr,
                               PTypeInfo AType, TypeModeLiaison M)
{
  // The ordinal is widened to 32 bits for storage, so what comes back from a file can exceed a
  // byte and is checked before it is narrowed again.
  if (M == mlInitWrapper)
  {
    FValeurOptions.Affecter(P, TProprietes::TypeValeurProp(static_cast<std::int32_t>(*V)));
    FValeursParDefaut.Affecter(P, TProprietes::TypeValeurProp(static_cast<std::int32_t>(*D)));
    AjouterInfo(P, ADescr, AType);
    return;
  }
  TProprietes::TypeValeurProp v;
  if (!FValeurOptions.TryGetValeur(P, v)) return;
  const std::int32_t o = v.EnInteger();
  // An ordinal outside the type would put an impossible value in the field.
  const std::int64_t min = AType ? AType->MinValue : 0, max = AType ? AType->MaxValue : 255;
  // With a type running from 0 to 3, a stored 4 throws and *V keeps its value. FromFile catches
  // this exception type and puts the file aside.
  if (o < min || o > max) throw EExceptionPropriete(OptionsWrapper_RS_OrdinalHorsBornes_S, {P});
  *V = static_cast<std::uint8_t>(o);
}

void TOptionsWrapper::BindSet(const std::string& P, void* V, const void* D, const std::string& ADescr,
                              std::int32_t ATaille, PTypeInfo AType, TypeModeLiaison M)
{
  if (M == mlInitWrapper)
  {
    FValeurOptions.AjouterSet(P, V, ATaille);
    FValeursParDefaut.AjouterSet(P, D, ATaille);
    AjouterInfo(P, ADescr, AType);
    return;
  }
  TProprietes::TypeValeurProp v;
  if (!FValeurOptions.TryGetValeur(P, v)) return;
  // V is a bare pointer that carries no type, so the property is checked to be a set before GetSet
  // is given the destination.
  v.VerifierType(TProprietes::tvSet);
  FValeurOptions.GetSet(P, V, ATaille);
}

void TOptionsWrapper::Vider()
{
  FValeurOptions.Vider();
  FValeursParDefaut.Vider();
  FAutresInfos.clear();
}

void TOptionsWrapper::Initialiser()
{
  // Clearing first also drops entries that Lier would not overwrite, such as those added by
  // AddSubTree.
  Vider();
  Lier(mlInitWrapper);
}

// Changes made through ValeurOptions reach the record only when this runs.
void TOptionsWrapper::Valider() { Lier(mlValidWrapper); }

// Folder and name are joined without a separator, so the folder string has to end with its own.
std::string TOptionsWrapper::FichierSauvegarde() const { return DossierInterne() + FNomOptions + ".xml"; }

// The pointer aims into the map: adding other paths leaves it valid, but Vider, and so
// Initialiser, invalidates it.
const TAutreInfo* TOptionsWrapper::AutreInfo(const std::string& APathProp) const
{
  auto it = FAutresInfos.find(APathProp);
  return it == FAutresInfos.end() ? nullptr : &it->second;
}

// Returns true only when the file was found, accepted, parsed and validated. A missing file or a
// refused question returns false before FValeurOptions is touched.
bool TOptionsWrapper::FromFile(const std::string& ANom)
{
  const std::string fichier = ANom.empty() ? FichierSauvegarde() : ANom;
  if (!Fichiers::Existe(fichier)) return false;
  // The tests run from left to right, so the question appears only for an existing file, in a
  // program started without parameters and not set to read silently. Any answer other than RMS_Oui
  // counts as a refusal.
  if (!g_lectureSansQuestion && TLigneDeCommande::ParamCount() == 0 &&
      AfficherMessageSimple(Format(LoadResString(OptionsWrapper_RS_QuestionLectureFichier_S), {ClassName()}), {},
                            GMS_Erreur, BMS_OuiNon, 0) != RMS_Oui)
    return false;
  TRef<IDOMDocument> document;
  try
  {
    TFichierTexte f(fichier, TFichierTexte::oLecture);
    std::string octets(static_cast<std::size_t>(f.GetSize()), '\0');
    f.ReadBuffer(octets.data(), static_cast<std::int64_t>(octets.size()));
    document = ChargerDocumentDom(octets);
  }
  catch (const Exception&)
  {
    // Only the file that was read: a named file must not take the group's own file with it.
    MettreDeCote(fichier);
    return false;
  }
  TSauvegardeurXML::LireXML(FValeurOptions, document->DocumentElement());
  try
  {
    // Validation is what carries the values into the record; until then they are only in
    // FValeurOptions.
    Valider();
  }
  catch (const EExceptionPropriete&)
  {
    MettreDeCote(fichier);
    return false;
  }
  return true;
}

// Writes the property set, not the record: a scalar field changed directly in the record is saved
// only after Initialiser has copied it again. No exception leaves this method, so callers get no
// sign of a failed write except in the journal.
void TOptionsWrapper::ToFile()
{
  try
  {
    TRef<IDOMDocument> d = TXMLUtils::NouveauDocumentAvecRacine("Options");
    TSauvegardeurXML::EcrireXML(FValeurOptions, d->DocumentElement());
    const std::string fichier = FichierSauvegarde();
    Fichiers::CreerDossiers(fichier.substr(0, fichier.find_last_of('/')));
    TXMLUtils::SauverDocument(d.get(), fichier);
  }
  catch (...)
  {
    // The file is simply not written.
    JournaliserExceptionCourante("Écriture des options " + std::string(ClassName()));
  }
}

void TOptionsWrapper::ToXmlNode(IDOMNode ANodePere) { TSauvegardeurXML::EcrireXML(FValeurOptions, ANodePere); }

// Unlike FromFile, a value out of range is thrown to the caller, as there is no file to put aside.
void TOptionsWrapper::FromXMLNode(IDOMNode ANode)
{
  TSauvegardeurXML::LireXML(FValeurOptions, ANode);
  Valider();
}

void TOptionsWrapper::DeleteFile()
{
  std::error_code ec;
  std::filesystem::remove(FichierSauvegarde(), ec);
}

void TOptionsWrapper::AddSubTree(const std::string& ANomClef)
{
  // Each pass creates its own nested set, so that values and defaults do not share one.
  for (TProprietes* p : {&FValeurOptions, &FValeursParDefaut})
    if (!p->ProprieteExiste(ANomClef)) p->Affecter(ANomClef, TProprietes::TypeValeurProp(new TProprietes()));
}

std::int32_t TOptionsWrapper::NombreOptions() const
{
  std::int32_t n = 0;
  auto e = FValeurOptions.GetEnumerator();
  while (e.MoveNext()) ++n;
  return n;
}

void TOptionsWrapper::DefinirLectureSansQuestion(bool ASansQuestion) { g_lectureSansQuestion = ASansQuestion; }

std::string TOptionsWrapper::FichierMisDeCote(const std::string& AFichier)
{
  // The last dot counts only when it follows the last slash: "a/b.xml" gives "a/b.corrompu.xml",
  // while "a.d/b" has no extension and gives "a.d/b.corrompu".
  const auto barre = AFichier.find_last_of('/');
  const auto point = AFichier.find_last_of('.');
  if (point == std::string::npos || (barre != std::string::npos && point < barre)) return AFichier + ".corrompu";
  return AFichier.substr(0, point) + ".corrompu" + AFichier.substr(point);
}

void TOptionsWrapper::Declarer(TypeClasseOptionsWrapper AClasse) { Declares().push_back(AClasse); }

void TOptionsWrapper::LireFichiersDeclares()
{
  // Iterating over a copy keeps the loop valid should a factory call Declarer, which may
  // reallocate the list.
  const auto declares = Declares();
  for (auto creer : declares)
  {
    std::unique_ptr<TOptionsWrapper> w = creer();
    // The wrapper is temporary, but the values outlive it because the table wrappers declared here
    // bind the global record of their group.
    w->FromFile();
  }
  Declares().clear();
}

TOptionsWrapperTable::TOptionsWrapperTable(const TDeclGroupeOptions& AGroupe) : TOptionsWrapperTable(AGroupe, AGroupe.Global)
{
  // The delegated constructor has already set FEnregistrement, which Lier needs. A virtual call in
  // a constructor stops at the class under construction, so the Lier of this class runs even if a
  // derived class overrides it.
  Initialiser();
}

TOptionsWrapperTable::TOptionsWrapperTable(const TDeclGroupeOptions& AGroupe, void* AEnregistrement)
    : FGroupe(AGroupe), FEnregistrement(AEnregistrement)
{
  FNomOptions = AGroupe.Nom.FDescription;
}

void TOptionsWrapperTable::Lier(TypeModeLiaison AMode)
{
  for (std::size_t i = 0; i < FGroupe.NombreChamps; ++i)
  {
    const TDeclChampOption& c = FGroupe.Champs[i];
    void* v = c.Adresse(FEnregistrement);
    // The same accessor applied to the defaults record finds the matching default. It takes a
    // non-const pointer, hence the cast; the result is const again at once.
    const void* d = c.Adresse(const_cast<void*>(FGroupe.Defauts));
    const std::string descr = c.Description ? c.Description : "";
    switch (c.Genre)
    {
      case goBooleen: Bind(c.Chemin, static_cast<bool*>(v), static_cast<const bool*>(d), descr, AMode); break;
      case goEntier:
        Bind(c.Chemin, static_cast<std::int32_t*>(v), static_cast<const std::int32_t*>(d), descr, AMode);
        break;
      case goCardinal:
        Bind(c.Chemin, static_cast<std::uint32_t*>(v), static_cast<const std::uint32_t*>(d), descr, AMode);
        break;
      case goChaine:
        Bind(c.Chemin, static_cast<std::string*>(v), static_cast<const std::string*>(d), descr, AMode);
        break;
      case goEnumeration:
      case goOrdinal:
        BindEnum(c.Chemin, static_cast<std::uint8_t*>(v), static_cast<const std::uint8_t*>(d), descr, c.TypeInfo,
                 AMode);
        break;
      case goEnsemble:
        // The size comes from the type information, so a set field must have a TypeInfo, whereas
        // BindEnum accepts a null one.
        BindSet(c.Chemin, v, d, descr, static_cast<std::int32_t>(c.TypeInfo->Taille), c.TypeInfo, AMode);
        break;
    }
  }
}

TOptionsWrapperLibrairies::TOptionsWrapperLibrairies() : TOptionsWrapperTable(DeclOptionsLibrairies()) {}

TOptionsWrapperCommunProduits::TOptionsWrapperCommunProduits() : TOptionsWrapperTable(DeclOptionsCommunProduits()) {}
