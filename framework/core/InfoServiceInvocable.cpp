/*
 * Describes the methods and parameters of a service, and uses these descriptions to move the
 * values of a call through a formatter. The calling side runs EcrireRequete then LireReponse, the
 * called side LireRequete then EcrireReponse, on a set of containers that TConteneursAppel borrows
 * and gives back. CalculerDisposition derives the final modes, offsets and positions from the
 * declared modes, so it has to run before those transfers. Idle sets wait in FJeux, and
 * FGeneration outdates them when the parameters change. The descriptions can also be written in a
 * binary form, a V1 form and a one-way trace form.
 */
#include "framework/core/InfoServiceInvocable.h"

#include <cstring>
#include <utility>

#include "framework/core/Chaines.h"
#include "framework/core/Flux.h"
#include "framework/core/SerialisateurParametre.h"

KV_CLASSE_IMPL(TInfoParametreServiceInvocable)
KV_CLASSE_IMPL(TInfoMethodeServiceInvocable)
KV_CLASSE_IMPL(TInfoServiceInvocable)

namespace
{
// Fewest bytes of one description in the binary form, to bound counts read from data.
constexpr std::int64_t kOctetsMinParametre = 11;  // name, modes, serialiser's name, two Booleans
constexpr std::int64_t kOctetsMinMethode = 13;
// Two empty paths still take their two counts, of four bytes each.
constexpr std::int64_t kOctetsMinCouplage = 8;

// If AEcrire throws, the element is left open and the exception goes on to the caller.
template <class F>
void Element(IFormatter* AFormateur, std::string_view ANom, F&& AEcrire)
{
  AFormateur->WriteBeginElement(ANom);
  AEcrire();
  AFormateur->WriteEndElement();
}

// Goes through the modes in numeric order and writes a "Mode" element for each one in the set; an
// empty set gives an empty element.
void EcrireModesTrace(IFormatter* AFormateur, std::string_view ANom, TypeModesParametre AModes)
{
  Element(AFormateur, ANom, [&] {
    for (int m = 0; m < TypeModesParametre::N; ++m)
      if (AModes.Contient(static_cast<TypeModeParametre>(m)))
        Element(AFormateur, "Mode",
                [&] { AFormateur->GetMethodesParametrees()->Ecrire(static_cast<TypeModeParametre>(m)); });
  });
}

// Just the four low bits enter the set: a byte of 0x1B read from data becomes 0x0B.
TypeModesParametre ModesDeOctet(std::uint8_t AOctet)
{
  TypeModesParametre r;
  *r.Octets() = static_cast<std::uint8_t>(AOctet & 0x0F);
  return r;
}

// Rounds up to a multiple by integer division: with 8, 9 gives 16, while 16 and 0 stay as they
// are. AMultiple must be positive.
std::int32_t ArrondirA(std::int32_t AValeur, std::int32_t AMultiple)
{
  return (AValeur + AMultiple - 1) / AMultiple * AMultiple;
}
}  // namespace

void LeverErreurLectureFlux() { throw EReadError(RTLConsts_RS_SReadError); }

// Refuses an impossible count before the caller allocates anything for it. With 100 bytes left and
// AOctetsMin = 11, at most 9 elements can follow, so a count of 10 raises EReadError. Without a
// stream, or with AOctetsMin at 0, a negative count is the sole case refused.
std::int32_t LireCompteVerifie(IFormatter* AFormateur, std::int64_t AOctetsMin)
{
  std::int32_t n = AFormateur->ReadInteger();
  if (n < 0) LeverErreurLectureFlux();
  TStream* flux = AFormateur->GetStream();
  if (AOctetsMin > 0 && flux && static_cast<std::int64_t>(n) > flux->Restant() / AOctetsMin) LeverErreurLectureFlux();
  return n;
}

// ---------------------------------------------------------------------------

TConteneurParametre::TConteneurParametre(std::string ANom, ISerialisateurParametre* ASerialisateur)
    : FNom(std::move(ANom)), FSerialisateur(ASerialisateur)
{
  // At least one byte, so that a value of size zero still has an address of its own.
  std::size_t taille = std::max<std::size_t>(ASerialisateur->TailleValeur(), 1);
  std::size_t alignement = std::max<std::size_t>(ASerialisateur->AlignementValeur(), alignof(std::max_align_t));
  // Small values live inside the container and need no allocation; larger or more strictly aligned
  // ones get a heap block.
  bool interne = taille <= kTailleInterne && alignement <= 16;
  FValeur = interne ? static_cast<void*>(FInterne) : ::operator new(taille, std::align_val_t(alignement));
  // The destructor does not run for an object whose constructor throws, so the heap block has to
  // be released here.
  try
  {
    ASerialisateur->InitialiserValeur(FValeur);
  }
  catch (...)
  {
    if (!interne) ::operator delete(FValeur, std::align_val_t(alignement));
    throw;
  }
}

TConteneurParametre::~TConteneurParametre()
{
  // Sub-containers are owned and go with their parent. The containers in FCouples are mere
  // references and are left alone.
  for (TConteneurParametre* c : FSousConteneurs) delete c;
  // Must come out the same as in the constructor, because an aligned block has to be freed with
  // the alignment it was allocated with.
  std::size_t alignement = std::max<std::size_t>(FSerialisateur->AlignementValeur(), alignof(std::max_align_t));
  FSerialisateur->FinaliserValeur(FValeur);
  if (FValeur != static_cast<void*>(FInterne)) ::operator delete(FValeur, std::align_val_t(alignement));
}

// Makes the container ready for another call while keeping its sub-containers and couplings.
// Sub-containers are recycled first and with false, so ALiberer reaches the parent's value alone;
// slots may be null after SetNombreSousConteneurs.
void TConteneurParametre::Recycler(bool ALiberer)
{
  for (TConteneurParametre* c : FSousConteneurs)
    if (c) c->Recycler(false);
  FSerialisateur->ViderValeur(FValeur, ALiberer);
  // Rebuilt empty rather than only cleared: nothing a call left (capacity, blocks) stays.
  FSerialisateur->FinaliserValeur(FValeur);
  FSerialisateur->InitialiserValeur(FValeur);
}

TConteneurParametre* TConteneurParametre::GetSousConteneurs(std::int32_t AIndice) const
{
  // A negative index turns into a huge unsigned one, so at() raises std::out_of_range for it as
  // well.
  return FSousConteneurs.at(static_cast<std::size_t>(AIndice));
}

// Takes ownership of AConteneur and deletes what the slot held. Storing the same pointer again is
// harmless, and null empties the slot.
void TConteneurParametre::SetSousConteneurs(std::int32_t AIndice, TConteneurParametre* AConteneur)
{
  TConteneurParametre*& c = FSousConteneurs.at(static_cast<std::size_t>(AIndice));
  if (c != AConteneur) delete c;
  c = AConteneur;
}

// Going from 5 to 3 deletes sub-containers 3 and 4; growing adds null slots for SetSousConteneurs
// to fill. A negative number counts as 0.
void TConteneurParametre::SetNombreSousConteneurs(std::int32_t ANombre)
{
  auto n = static_cast<std::size_t>(std::max(ANombre, 0));
  for (std::size_t i = n; i < FSousConteneurs.size(); ++i) delete FSousConteneurs[i];
  FSousConteneurs.resize(n, nullptr);
}

// Ownership passes to the caller: the list is left empty, so the destructor no longer deletes
// these containers.
std::vector<TConteneurParametre*> TConteneurParametre::RetirerSousConteneurs() { return std::exchange(FSousConteneurs, {}); }

TConteneurParametre* TConteneurParametre::GetConteneursCouples(std::int32_t AIndice) const
{
  return FCouples.at(static_cast<std::size_t>(AIndice));
}

// Records a reference without owning it. The other container is marked as observed, which makes
// EcrireRequete copy its value instead of borrowing the caller's variable.
void TConteneurParametre::CouplerAvec(TConteneurParametre* AConteneur)
{
  FCouples.push_back(AConteneur);
  if (AConteneur) AConteneur->FObserve = true;
}

// ---------------------------------------------------------------------------

std::int32_t TypeListeInfoParametresServiceInvocable::CreerInfoParametres(std::int32_t ANombreParametres)
{
  // Index of the first new element: adding 2 to a list of 3 returns 3. With a number of 0 or less
  // nothing is added and the current size is returned.
  auto premier = static_cast<std::int32_t>(FElements.size());
  for (std::int32_t i = 0; i < ANombreParametres; ++i) FElements.push_back(Nouveau<TInfoParametreServiceInvocable>());
  return premier;
}

void TypeListeInfoParametresServiceInvocable::Vider()
{
  // The list is emptied before its elements are destroyed, so code reached from Detruire cannot
  // find a dying element in it.
  auto elements = std::exchange(FElements, {});
  for (TInfoParametreServiceInvocable* p : elements) p->Detruire();
}

void TypeListeInfoParametresServiceInvocable::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  AFormateur->WriteInteger(Nombre());
  for (TInfoParametreServiceInvocable* p : FElements) AFormat->Ecrire(static_cast<IFSTout*>(p), AFormateur);
}

// Discards the old list first, so a refused count leaves it empty. The elements are then created
// together and filled in order; if one read fails, the later ones keep their default state.
void TypeListeInfoParametresServiceInvocable::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  Vider();
  std::int32_t n = LireCompteVerifie(AFormateur, kOctetsMinParametre);
  CreerInfoParametres(n);
  for (TInfoParametreServiceInvocable* p : FElements) AFormat->Lire(static_cast<IFSTout*>(p), AFormateur);
}

void TypeListeInfoParametresServiceInvocable::SerialiserPourTrace(IFormatter* AFormateur,
                                                                  TypeClasseFormatSerialisation AFormat)
{
  for (TInfoParametreServiceInvocable* p : FElements)
    Element(AFormateur, "Parametre", [&] { p->SerialiserPourTrace(AFormateur, AFormat); });
}

// ---------------------------------------------------------------------------

TInfoParametreServiceInvocable::TInfoParametreServiceInvocable() : TObjetInterfacable(false) {}

// Compatibility is checked when one serialiser replaces another; a first assignment, or clearing
// with null, is accepted as it is.
void TInfoParametreServiceInvocable::SetSerialisateur(ISerialisateurParametre* ASerialisateur)
{
  if (FSerialisateur && ASerialisateur && !ASerialisateur->EstCompatibleAvec(FSerialisateur.get()))
    throw Exception(InfoServiceInvocable_RS_SerialisateursIncompatibles);
  AffecterSerialisateur(ASerialisateur);
}

// Also used directly when reading a description, without the compatibility check. FValeurSimple is
// worked out here once so that the type tests need not be repeated; a null serialiser gives false.
void TInfoParametreServiceInvocable::AffecterSerialisateur(TRef<ISerialisateurParametre> ASerialisateur)
{
  FSerialisateur = std::move(ASerialisateur);
  FValeurSimple = dynamic_cast<TSerialisateurParametreRaw*>(FSerialisateur.get()) ||
                  dynamic_cast<TSerialisateurParametreString*>(FSerialisateur.get());
}

// Common passage for the operations that depend on the value's type: a missing serialiser ends in
// an exception that names the parameter, not in a null dereference.
ISerialisateurParametre& TInfoParametreServiceInvocable::SerialisateurExige() const
{
  if (!FSerialisateur) throw Exception(InfoServiceInvocable_RS_PasDeSerialisateur_S, {FNom});
  return *FSerialisateur;
}

TConteneurParametre* TInfoParametreServiceInvocable::CreerConteneur() { return SerialisateurExige().CreerConteneur(FNom); }

void TInfoParametreServiceInvocable::LibererConteneur(TConteneurParametre* AConteneur, bool ALiberer)
{
  // The parameter has the last word: FNePasLibererLaValeur turns ALiberer off even when the caller
  // asks for it. CopierValeur and ViderValeur follow the same rule. A null container is ignored,
  // even without a serialiser.
  if (AConteneur) SerialisateurExige().LibererConteneur(AConteneur, ALiberer && !FNePasLibererLaValeur);
}

void TInfoParametreServiceInvocable::CopierValeur(const void* ASource, void* ADestination, bool ALiberer)
{
  SerialisateurExige().CopierValeur(ASource, ADestination, ALiberer && !FNePasLibererLaValeur);
}

void TInfoParametreServiceInvocable::ViderValeur(void* ADestination, bool ALiberer)
{
  SerialisateurExige().ViderValeur(ADestination, ALiberer && !FNePasLibererLaValeur);
}

void TInfoParametreServiceInvocable::SerialiserValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur,
                                                      TypeClasseFormatSerialisation AFormat, bool AEnPlace)
{
  SerialisateurExige().EcrireValeur(AConteneur, AFormateur, AFormat, AEnPlace);
}

void TInfoParametreServiceInvocable::DeserialiserValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur,
                                                        TypeClasseFormatSerialisation AFormat, bool AEnPlace)
{
  SerialisateurExige().LireValeur(AConteneur, AFormateur, AFormat, AEnPlace);
}

void* TInfoParametreServiceInvocable::GetAdresseValeur(const TAppel& AAppel) const
{
  // A position that was not set or lies beyond this call's addresses raises an error before the
  // array is read.
  if (FPosition < 0 || FPosition >= AAppel.Nombre) LeverErreurEtendue();
  return AAppel.Adresses[FPosition];
}

// Does no range check: the array needs more than FPosition entries, which LireRequete ensures by
// sizing it to the number of parameters.
void TInfoParametreServiceInvocable::SetAdresseValeur(void** AAdresses, void* AAdresse) const
{
  AAdresses[FPosition] = AAdresse;
}

// Compares the whole set: with mpParReference added to the two modes, the answer is false.
bool TInfoParametreServiceInvocable::EstEntrantSortant() const { return FModes == TypeModesParametre{mpEntrant, mpSortant}; }
std::int32_t TInfoParametreServiceInvocable::GetTaille() const { return SerialisateurExige().GetTaille(); }
std::int32_t TInfoParametreServiceInvocable::GetAlignement() const { return SerialisateurExige().GetAlignement(); }
bool TInfoParametreServiceInvocable::EstGere() const { return SerialisateurExige().EstGere(); }
std::int32_t TInfoParametreServiceInvocable::GetNombreEmplacements() const
{
  return SerialisateurExige().GetNombreEmplacements();
}

bool TInfoParametreServiceInvocable::EstFlottantParValeur() const
{
  return !FModes.Contient(mpParReference) && SerialisateurExige().EstFlottant();
}

// Space is counted in units of 8 bytes: a size of 4 takes 8, and 12 takes 16.
std::int32_t TInfoParametreServiceInvocable::TailleEmpilee() const { return ArrondirA(GetTaille(), 8); }

// Sizes 1, 2, 4 and 8 qualify; 3 or 16 do not.
bool TInfoParametreServiceInvocable::TailleRegistre() const
{
  std::int32_t t = GetTaille();
  return t == 1 || t == 2 || t == 4 || t == 8;
}

// Differs from TailleRegistre at both ends: a size of 3 is accepted here and 8 is not.
bool TInfoParametreServiceInvocable::Taille32Bits() const
{
  std::int32_t t = GetTaille();
  return t >= 1 && t <= 4;
}

// A managed value does not qualify even when its size would fit, as with one of 8 bytes.
bool TInfoParametreServiceInvocable::RetourEnRegistre() const { return TailleRegistre() && !EstGere(); }

// Writes the declared modes, not the derived ones, since the reading side derives them again
// through CalculerDisposition. The order of the fields must stay that of Deserialiser.
void TInfoParametreServiceInvocable::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  AFormateur->WriteString(FNom);
  AFormateur->WriteByte(*FModesAPriori.Octets());
  AFormateur->WriteInterface(FSerialisateur.get(), AFormat);
  AFormateur->WriteBoolean(FNePasLibererLaValeur);
  AFormateur->WriteBoolean(FPlusieursParametres);
}

namespace
{
// Null means that no serialiser was written, which is accepted. An object of another kind raises
// EInvalidCast.
TRef<ISerialisateurParametre> LireSerialisateur(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TRef<IInterface> i = AFormateur->ReadInterface(AFormat);
  if (!i) return nullptr;
  TRef<ISerialisateurParametre> s = Supports<ISerialisateurParametre>(i);
  if (!s) throw EInvalidCast(RTLConsts_RS_SInvalidCast);
  return s;
}
}  // namespace

// Leaves the derived modes and the offset untouched; the owning method sets them with
// CalculerDisposition once the whole list has been read.
void TInfoParametreServiceInvocable::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  FNom = AFormateur->ReadString();
  FModesAPriori = ModesDeOctet(AFormateur->ReadByte());
  AffecterSerialisateur(LireSerialisateur(AFormateur, AFormat));
  FNePasLibererLaValeur = AFormateur->ReadBoolean();
  FPlusieursParametres = AFormateur->ReadBoolean();
}

// Unlike Serialiser, writes the derived modes and an offset. The caller chooses the offset,
// because parameters and sub-parameters do not count it alike.
void TInfoParametreServiceInvocable::EcrireV1(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                                              std::int32_t AOffset)
{
  AFormateur->WriteString(FNom);
  AFormateur->WriteInteger(AOffset);
  AFormateur->WriteByte(*FModes.Octets());
  AFormateur->WriteInterface(FSerialisateur.get(), AFormat);
  AFormateur->WriteBoolean(FNePasLibererLaValeur);
  AFormateur->WriteBoolean(FPlusieursParametres);
}

void TInfoParametreServiceInvocable::LireV1(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  FNom = AFormateur->ReadString();
  // The offset is read just to move past it; CalculerDisposition computes it again.
  AFormateur->ReadInteger();
  FModesAPriori = ModesDeOctet(AFormateur->ReadByte());
  AffecterSerialisateur(LireSerialisateur(AFormateur, AFormat));
  FNePasLibererLaValeur = AFormateur->ReadBoolean();
  FPlusieursParametres = AFormateur->ReadBoolean();
}

void TInfoParametreServiceInvocable::SerialiserGeneriqueV1(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  // V1 offsets are 8 lower, so 32 is written as 24. Zero, the offset of a return value held in a
  // register, stays zero instead of becoming -8.
  EcrireV1(AFormateur, AFormat, FOffset == 0 ? 0 : FOffset - 8);
}

void TInfoParametreServiceInvocable::DeserialiserGeneriqueV1(IFormatter* AFormateur,
                                                             TypeClasseFormatSerialisation AFormat)
{
  LireV1(AFormateur, AFormat);
}

void TInfoParametreServiceInvocable::SerialiserSousParametre(IFormatter* AFormateur,
                                                             TypeClasseFormatSerialisation AFormat)
{
  // A sub-parameter's offset is written unchanged, without the shift by 8.
  EcrireV1(AFormateur, AFormat, FOffset);
}

void TInfoParametreServiceInvocable::DeserialiserSousParametre(IFormatter* AFormateur,
                                                               TypeClasseFormatSerialisation AFormat)
{
  LireV1(AFormateur, AFormat);
}

void TInfoParametreServiceInvocable::SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  Element(AFormateur, "Classe", [&] { AFormateur->WriteString(ClassName()); });
  Element(AFormateur, "Nom", [&] { AFormateur->WriteString(FNom); });
  Element(AFormateur, "Offset", [&] { AFormateur->WriteInteger(FOffset); });
  EcrireModesTrace(AFormateur, "ModesAPriori", FModesAPriori);
  EcrireModesTrace(AFormateur, "Modes", FModes);
  Element(AFormateur, "Serialisateur", [&] {
    // Without a serialiser the element is still written, but empty.
    if (FSerialisateur) AFormat->Ecrire(FSerialisateur.get(), AFormateur);
  });
  Element(AFormateur, "NePasLibererLaValeur", [&] { AFormateur->WriteBoolean(FNePasLibererLaValeur); });
  Element(AFormateur, "PlusieursParametres", [&] { AFormateur->WriteBoolean(FPlusieursParametres); });
}

// ---------------------------------------------------------------------------

namespace
{
void EcrireChemin(IFormatter* AFormateur, const std::vector<std::int32_t>& AChemin)
{
  AFormateur->WriteInteger(static_cast<std::int32_t>(AChemin.size()));
  for (std::int32_t i : AChemin) AFormateur->WriteInteger(i);
}

// Checks the count against the bytes left, at four per index. The indices themselves are checked
// later, by ResoudreChemin, when the containers exist.
std::vector<std::int32_t> LireChemin(IFormatter* AFormateur)
{
  std::int32_t n = LireCompteVerifie(AFormateur, 4);
  std::vector<std::int32_t> r(static_cast<std::size_t>(n));
  for (std::int32_t& i : r) i = AFormateur->ReadInteger();
  return r;
}

// Walks from a parameter's container down into its sub-containers: the path {2, 0} leads to
// sub-container 0 of parameter 2. An empty path, an index out of range or a null container on the
// way raises an error.
TConteneurParametre* ResoudreChemin(const std::vector<TConteneurParametre*>& AConteneurs,
                                    const std::vector<std::int32_t>& AChemin)
{
  // The order of the tests matters: the path must be known not to be empty before its first index
  // is read, and the index not to be negative before the cast.
  if (AChemin.empty() || AChemin[0] < 0 || static_cast<std::size_t>(AChemin[0]) >= AConteneurs.size())
    LeverErreurEtendue();
  TConteneurParametre* c = AConteneurs[static_cast<std::size_t>(AChemin[0])];
  for (std::size_t i = 1; i < AChemin.size(); ++i)
  {
    if (!c || AChemin[i] < 0 || AChemin[i] >= c->NombreSousConteneurs()) LeverErreurEtendue();
    c = c->GetSousConteneurs(AChemin[i]);
  }
  return c;
}
}  // namespace

void TypeInfoCouplageParametresServiceInvocable::SerialiserTout(IFormatter* AFormateur)
{
  EcrireChemin(AFormateur, CheminParamUtilisateur);
  EcrireChemin(AFormateur, CheminParamUtilise);
}

void TypeInfoCouplageParametresServiceInvocable::DeserialiserTout(IFormatter* AFormateur)
{
  CheminParamUtilisateur = LireChemin(AFormateur);
  CheminParamUtilise = LireChemin(AFormateur);
}

void TypeInfoCouplageParametresServiceInvocable::SerialiserPourTrace(IFormatter* AFormateur)
{
  auto chemin = [&](std::string_view ANom, const std::vector<std::int32_t>& AChemin) {
    Element(AFormateur, ANom, [&] {
      for (std::int32_t i : AChemin) Element(AFormateur, "Indice", [&] { AFormateur->WriteInteger(i); });
    });
  };
  chemin("CheminParamUtilisateur", CheminParamUtilisateur);
  chemin("CheminParamUtilise", CheminParamUtilise);
}

void TypeInfoCouplageParametresServiceInvocable::CouplerConteneurs(const std::vector<TConteneurParametre*>& AConteneurs) const
{
  // The first path gives the container that holds the reference, the second the one that becomes
  // observed.
  ResoudreChemin(AConteneurs, CheminParamUtilisateur)->CouplerAvec(ResoudreChemin(AConteneurs, CheminParamUtilise));
}

// ---------------------------------------------------------------------------

// One set of containers of a method, kept between calls.
class TJeuConteneurs
{
public:
  // One per parameter, in the same order, and owned by the set.
  std::vector<TConteneurParametre*> Conteneurs;
  // Cleared between calls, but the reserved capacity is kept.
  std::vector<void*> Adresses;
  std::vector<bool> Liberables;  // by parameter: may the called side free its value
  // Value of FGeneration when the set was begun; once the two differ, the set may no longer match
  // the parameters.
  std::uint32_t Generation = 0;
};

TInfoMethodeServiceInvocable::TInfoMethodeServiceInvocable() : TObjetInterfacable(false) {}

// Frees the idle sets. A TConteneursAppel must not outlive its method, because its destructor
// hands the set back to it.
TInfoMethodeServiceInvocable::~TInfoMethodeServiceInvocable() { OublierJeux(); }

TJeuConteneurs* TInfoMethodeServiceInvocable::PrendreJeu()
{
  // Read before the containers are created: if the parameters change meanwhile, the new set
  // carries the old number and is dropped when it comes back.
  std::uint32_t generation = FGeneration.load(std::memory_order_acquire);
  for (auto& place : FJeux)
  {
    // A plain read passes over empty places without the cost of an atomic write.
    if (!place.load(std::memory_order_relaxed)) continue;
    // The exchange lets one thread alone obtain a given set, and another may have emptied the
    // place since the test above. Acquire pairs with the release in RendreJeu, so the recycled
    // state of the containers is visible here.
    TJeuConteneurs* j = place.exchange(nullptr, std::memory_order_acquire);
    if (!j) continue;
    if (j->Generation == generation) return j;
    // An outdated set is destroyed on the way, and the search goes on with the next place.
    DetruireJeu(j);
  }
  auto j = std::make_unique<TJeuConteneurs>();
  j->Generation = generation;
  j->Conteneurs = CreerConteneurs();
  j->Adresses.reserve(j->Conteneurs.size());
  // Copied into the set so that RendreJeu need not consult FParametres, which may have changed
  // while the set was out.
  for (std::int32_t i = 0; i < FParametres.Nombre(); ++i) j->Liberables.push_back(!FParametres[i]->NePasLibererLaValeur());
  return j.release();
}

void TInfoMethodeServiceInvocable::RendreJeu(TJeuConteneurs* AJeu, bool ALiberer)
{
  // Last first, as containers are released.
  for (std::size_t i = AJeu->Conteneurs.size(); i-- > 0;) AJeu->Conteneurs[i]->Recycler(ALiberer && AJeu->Liberables[i]);
  AJeu->Adresses.clear();
  // Sets of an older generation are not parked. If the generation changes just after this test,
  // the set may still be parked, but PrendreJeu compares the numbers again and discards it.
  if (AJeu->Generation == FGeneration.load(std::memory_order_acquire))
    for (auto& place : FJeux)
    {
      // Must be reset for each place, because a failed exchange overwrites it with the pointer it
      // found.
      TJeuConteneurs* vide = nullptr;
      if (!place.load(std::memory_order_relaxed) &&
          place.compare_exchange_strong(vide, AJeu, std::memory_order_release, std::memory_order_relaxed))
        return;
    }
  // Reached when the set is outdated or no place was free, so FJeux bounds the number of idle
  // sets.
  DetruireJeu(AJeu);
}

// Deletes the containers directly, last first, and not through LibererConteneurs: the parameters
// they were made for may be gone by now.
void TInfoMethodeServiceInvocable::DetruireJeu(TJeuConteneurs* AJeu)
{
  std::unique_ptr<TJeuConteneurs> j(AJeu);
  for (std::size_t i = j->Conteneurs.size(); i-- > 0;) delete std::exchange(j->Conteneurs[i], nullptr);
}

void TInfoMethodeServiceInvocable::OublierJeux()
{
  // Raised before the places are emptied. In the other order, a set given back in between would
  // still look current and stay parked. Sets in use are not touched here; RendreJeu destroys them
  // when they return.
  FGeneration.fetch_add(1, std::memory_order_acq_rel);
  for (auto& place : FJeux)
    if (TJeuConteneurs* j = place.exchange(nullptr, std::memory_order_acq_rel)) DetruireJeu(j);
}

// Borrows a set for the life of this object, and the destructor returns it even when the call ends
// in an exception. FConteneurs and FAdresses are initialised through FJeu, so the class must
// declare FJeu before them.
TConteneursAppel::TConteneursAppel(TInfoMethodeServiceInvocable* AMethode, bool ALiberer)
    : FMethode(AMethode), FJeu(AMethode->PrendreJeu()), FConteneurs(&FJeu->Conteneurs), FAdresses(&FJeu->Adresses),
      FLiberer(ALiberer)
{
}

// The source loses its set and its destructor then does nothing, so the set is given back once.
// The two vector pointers stay valid because the set itself does not move.
TConteneursAppel::TConteneursAppel(TConteneursAppel&& AAutre) noexcept
    : FMethode(AAutre.FMethode), FJeu(std::exchange(AAutre.FJeu, nullptr)), FConteneurs(AAutre.FConteneurs),
      FAdresses(AAutre.FAdresses), FLiberer(AAutre.FLiberer)
{
}

TConteneursAppel::~TConteneursAppel()
{
  if (FJeu) FMethode->RendreJeu(FJeu, FLiberer);
}

// The kept sets have one container per parameter and would no longer fit, so they are dropped
// first. Positions are renumbered at once, while modes and offsets wait for CalculerDisposition.
std::int32_t TInfoMethodeServiceInvocable::AjouterParametres(std::int32_t ANombre)
{
  OublierJeux();
  std::int32_t premier = FParametres.CreerInfoParametres(ANombre);
  NumeroterParametres();
  return premier;
}

void TInfoMethodeServiceInvocable::NumeroterParametres()
{
  for (std::int32_t i = 0; i < FParametres.Nombre(); ++i) FParametres[i]->SetPosition(i);
}

// With FAvecValeurRetour, parameter 0 stands for the return value. The serialiser is tested before
// RetourEnRegistre, which would raise an exception without one.
bool TInfoMethodeServiceInvocable::ValeurRetourEnRegistre() const
{
  return FAvecValeurRetour && FParametres.Nombre() > 0 && FParametres[0]->Serialisateur() &&
         FParametres[0]->RetourEnRegistre();
}

// Starts again from the declared modes at each run, so it can be repeated safely after a change
// and gives the same result for the same parameters.
void TInfoMethodeServiceInvocable::CalculerDisposition()
{
  OublierJeux();
  NumeroterParametres();
  // The tests below compare whole sets, so a parameter that also has mpSortant keeps its declared
  // modes.
  const TypeModesParametre e{mpEntrant}, er{mpEntrant, mpParReference}, e32{mpEntrant, mpRegles32En64},
      er32{mpEntrant, mpParReference, mpRegles32En64};
  for (std::int32_t i = 0; i < FParametres.Nombre(); ++i)
  {
    TInfoParametreServiceInvocable* p = FParametres[i];
    TypeModesParametre a = p->ModesAPriori();
    if (p->Serialisateur())
    {
      std::int32_t t = p->GetTaille();
      bool registre = t == 1 || t == 2 || t == 4 || t == 8;
      bool bits32 = t >= 1 && t <= 4;
      // The size settles by value or by reference. Declared as {mpEntrant}, 3 bytes become by
      // reference, while 12 stay by value. Declared by reference, 8 bytes become by value. With
      // mpRegles32En64 the limit is 1 to 4 bytes: a 3-byte reference becomes by value, but an
      // 8-byte one stays a reference.
      if (a == e && t < 8 && !registre)
        a = er;
      else if (a == e32 && t < 8 && !bits32)
        a = er;
      else if (a == er && registre)
        a = e;
      else if (a == er32 && bits32)
        a = e;
    }
    // This mode just selects the rules above. Left in, it would defeat later comparisons such as
    // the one with {mpEntrant} in EcrireRequete.
    a.Exclure(mpRegles32En64);
    p->SetModes(a);
  }
  FOffsetInterface = 24;
  // With this start, the first stacked parameter gets offset 8 + 24 = 32, and one after an 8-byte
  // parameter gets 40.
  FTaillePile = 8;
  std::int32_t debut = 0;
  if (FAvecValeurRetour && FParametres.Nombre() > 0)
  {
    TInfoParametreServiceInvocable* r = FParametres[0];
    // A return value in a register takes no stack space and no longer counts as a reference. Any
    // other one takes the first place, ahead of the real parameters.
    if (ValeurRetourEnRegistre())
    {
      r->SetOffset(0);
      if (r->Modes() == TypeModesParametre{mpSortant, mpParReference}) r->SetModes({mpSortant});
    }
    else
    {
      r->SetOffset(FTaillePile + 24);
      FTaillePile += r->Modes().Contient(mpParReference) || !r->Serialisateur() ? 8 : r->TailleEmpilee();
    }
    debut = 1;
  }
  for (std::int32_t i = debut; i < FParametres.Nombre(); ++i)
  {
    TInfoParametreServiceInvocable* p = FParametres[i];
    p->SetOffset(FTaillePile + 24);
    // A reference takes 8 bytes whatever the size of its value. A parameter without a serialiser
    // is counted likewise, since TailleEmpilee would raise an exception for it.
    FTaillePile += p->Modes().Contient(mpParReference) || !p->Serialisateur() ? 8 : p->TailleEmpilee();
  }
  // At least 32 and a multiple of 16: 24 becomes 32, and 40 becomes 48.
  FTaillePile = FTaillePile < 32 ? 32 : ArrondirA(FTaillePile, 16);
  FMasqueSse = 0;
  // Each place has its own bit, starting at 2, and the loop stops after 8, so three places are
  // covered. A floating value passed second, after a parameter of one place, sets bit 4.
  std::uint32_t b = 2;
  for (std::int32_t i = ValeurRetourEnRegistre() ? 1 : 0; i < FParametres.Nombre() && b <= 8; ++i)
  {
    TInfoParametreServiceInvocable* p = FParametres[i];
    // Without a serialiser the number of places is unknown, so the bits of the following
    // parameters could not be located.
    if (!p->Serialisateur()) break;
    if (p->EstFlottantParValeur()) FMasqueSse = static_cast<std::uint8_t>(FMasqueSse | b);
    // Moves on by as many places as the parameter takes: two places take b from 2 to 8. A negative
    // count is treated as 0, because a negative shift is undefined.
    b <<= std::max(p->GetNombreEmplacements(), 0);
  }
}

std::vector<TConteneurParametre*> TInfoMethodeServiceInvocable::CreerConteneurs()
{
  std::vector<TConteneurParametre*> r;
  r.reserve(static_cast<std::size_t>(FParametres.Nombre()));
  try
  {
    for (std::int32_t i = 0; i < FParametres.Nombre(); ++i) r.push_back(FParametres[i]->CreerConteneur());
    // Couplings come after the last container is created, because a path may lead to any
    // parameter, even a later one.
    for (const auto& c : FInfoCouplages) c.CouplerConteneurs(r);
  }
  catch (...)
  {
    // At this point r holds just the containers already created, so a partial list is released
    // correctly.
    LibererConteneurs(r, false);
    throw;
  }
  return r;
}

// Index i must belong to parameter i, whose serialiser releases the container. Each slot is set to
// null before the release, and the vector ends up empty.
void TInfoMethodeServiceInvocable::LibererConteneurs(std::vector<TConteneurParametre*>& AConteneurs, bool ALiberer)
{
  for (std::size_t i = AConteneurs.size(); i-- > 0;)
    FParametres[static_cast<std::int32_t>(i)]->LibererConteneur(std::exchange(AConteneurs[i], nullptr), ALiberer);
  AConteneurs.clear();
}

void TInfoMethodeServiceInvocable::EcrireRequete(const TAppel& AAppel, const std::vector<TConteneurParametre*>& AConteneurs,
                                                 IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  // A value that only goes out and that no other container reads is written from the
  // caller's variable itself; the others are copied into their containers first.
  auto emprunte = [&](std::int32_t i) {
    TConteneurParametre* c = AConteneurs[static_cast<std::size_t>(i)];
    // Modes must be exactly {mpEntrant}, so a parameter by reference is copied. One coupling
    // anywhere in the method is enough to rule out borrowing for all its parameters.
    return FParametres[i]->Modes() == TypeModesParametre{mpEntrant} && !c->EstObserve() &&
           c->NombreConteneursCouples() == 0 && FInfoCouplages.empty();
  };
  // The copies are finished before anything is written, because writing one container may read the
  // value of another that is coupled to it.
  for (std::int32_t i = 0; i < FParametres.Nombre(); ++i)
  {
    TInfoParametreServiceInvocable* p = FParametres[i];
    if (p->Modes().Contient(mpEntrant) && !emprunte(i))
      p->CopierValeur(p->GetAdresseValeur(AAppel), AConteneurs[static_cast<std::size_t>(i)]->AdresseValeur(), false);
  }
  for (std::int32_t i = 0; i < FParametres.Nombre(); ++i)
  {
    TInfoParametreServiceInvocable* p = FParametres[i];
    if (!p->Modes().Contient(mpEntrant)) continue;
    TConteneurParametre* c = AConteneurs[static_cast<std::size_t>(i)];
    if (!emprunte(i))
    {
      p->SerialiserValeur(c, AFormateur, AFormat, false);
      continue;
    }
    // The container stands in for the caller's variable during the write alone. It is released on
    // both paths, error included, so that the set does not go back to the cache still tied to that
    // variable.
    c->EmprunterValeur(p->GetAdresseValeur(AAppel));
    try
    {
      p->SerialiserValeur(c, AFormateur, AFormat, false);
    }
    catch (...)
    {
      c->RendreValeur();
      throw;
    }
    c->RendreValeur();
  }
}

void TInfoMethodeServiceInvocable::LireRequete(const std::vector<TConteneurParametre*>& AConteneurs, IFormatter* AFormateur,
                                               TypeClasseFormatSerialisation AFormat, std::vector<void*>& AAdresses)
{
  // Sized first, since SetAdresseValeur writes into the array without checking its range.
  AAdresses.assign(static_cast<std::size_t>(FParametres.Nombre()), nullptr);
  for (std::int32_t i = 0; i < FParametres.Nombre(); ++i)
  {
    TInfoParametreServiceInvocable* p = FParametres[i];
    TConteneurParametre* c = AConteneurs[static_cast<std::size_t>(i)];
    if (p->Modes().Contient(mpEntrant)) p->DeserialiserValeur(c, AFormateur, AFormat, false);
    // Parameters that only go out get an address too: the called method stores its result in the
    // container's initial value.
    p->SetAdresseValeur(AAdresses.data(), c->AdresseValeur());
  }
}

void TInfoMethodeServiceInvocable::EcrireReponse(const std::vector<TConteneurParametre*>& AConteneurs, IFormatter* AFormateur,
                                                 TypeClasseFormatSerialisation AFormat)
{
  // Last parameter first, the reverse of the request; LireReponse goes through them in the same
  // order, and both must change together.
  for (std::int32_t i = FParametres.Nombre(); i-- > 0;)
  {
    TInfoParametreServiceInvocable* p = FParametres[i];
    if (p->Modes().Contient(mpSortant))
      p->SerialiserValeur(AConteneurs[static_cast<std::size_t>(i)], AFormateur, AFormat, p->EstEntrantSortant());
  }
}

void TInfoMethodeServiceInvocable::LireReponse(const TAppel& AAppel, const std::vector<TConteneurParametre*>& AConteneurs,
                                               IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  for (std::int32_t i = FParametres.Nombre(); i-- > 0;)
  {
    TInfoParametreServiceInvocable* p = FParametres[i];
    if (!p->Modes().Contient(mpSortant)) continue;
    TConteneurParametre* c = AConteneurs[static_cast<std::size_t>(i)];
    // The last argument is true for a parameter that goes both ways, matching what EcrireReponse
    // passed for it.
    p->DeserialiserValeur(c, AFormateur, AFormat, p->EstEntrantSortant());
    // Copied as soon as it is read: if a following parameter fails, the caller's variables already
    // handled keep their new values.
    p->CopierValeur(c->AdresseValeur(), p->GetAdresseValeur(AAppel), false);
  }
}

// Offsets, stack size and mask are left out, as the reading side computes them again.
void TInfoMethodeServiceInvocable::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  AFormateur->WriteString(FNom);
  AFormateur->WriteBoolean(FAvecValeurRetour);
  AFormateur->WriteInteger(FAutorisationsSpeciales);
  FParametres.Serialiser(AFormateur, AFormat);
  AFormateur->WriteInteger(static_cast<std::int32_t>(FInfoCouplages.size()));
  for (auto& c : FInfoCouplages) c.SerialiserTout(AFormateur);
}

void TInfoMethodeServiceInvocable::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  FNom = AFormateur->ReadString();
  FAvecValeurRetour = AFormateur->ReadBoolean();
  FAutorisationsSpeciales = AFormateur->ReadInteger();
  FParametres.Deserialiser(AFormateur, AFormat);
  // Needs the serialisers just read, because the layout depends on the sizes of the values. It
  // also drops the sets kept for the old parameters.
  CalculerDisposition();
  std::int32_t n = LireCompteVerifie(AFormateur, kOctetsMinCouplage);
  FInfoCouplages.assign(static_cast<std::size_t>(n), {});
  for (auto& c : FInfoCouplages) c.DeserialiserTout(AFormateur);
}

// The V1 form does carry the computed layout, but has no couplings and no flag for the return
// value. The interface offset is lowered by 8 like those of the parameters: 24 is written as 16.
void TInfoMethodeServiceInvocable::SerialiserGeneriqueV1(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  AFormateur->WriteString(FNom);
  AFormateur->WriteInteger(FTaillePile);
  AFormateur->WriteBoolean(ValeurRetourEnRegistre());
  AFormateur->WriteInteger(FAutorisationsSpeciales);
  AFormateur->WriteInteger(FOffsetInterface == 0 ? 0 : FOffsetInterface - 8);
  FParametres.Serialiser(AFormateur, AFormat);
}

void TInfoMethodeServiceInvocable::DeserialiserGeneriqueV1(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  FNom = AFormateur->ReadString();
  // Stack size, register flag and interface offset are read and dropped to keep the stream in
  // step; CalculerDisposition works them out again.
  AFormateur->ReadInteger();
  AFormateur->ReadBoolean();
  FAutorisationsSpeciales = AFormateur->ReadInteger();
  AFormateur->ReadInteger();
  FParametres.Deserialiser(AFormateur, AFormat);
  FInfoCouplages.clear();
  // The form does not say whether there is a return value, so a first parameter named exactly
  // "Result" is taken as one. This has to be known before the layout is computed.
  FAvecValeurRetour = FParametres.Nombre() > 0 && FParametres[0]->Nom() == "Result";
  CalculerDisposition();
}

void TInfoMethodeServiceInvocable::SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  Element(AFormateur, "Classe", [&] { AFormateur->WriteString(ClassName()); });
  Element(AFormateur, "Nom", [&] { AFormateur->WriteString(FNom); });
  Element(AFormateur, "AvecValeurRetour", [&] { AFormateur->WriteBoolean(FAvecValeurRetour); });
  Element(AFormateur, "TaillePile", [&] { AFormateur->WriteInteger(FTaillePile); });
  Element(AFormateur, "AutorisationsSpeciales", [&] { AFormateur->WriteInteger(FAutorisationsSpeciales); });
  Element(AFormateur, "OffsetInterface", [&] { AFormateur->WriteInteger(FOffsetInterface); });
  Element(AFormateur, "MasqueSse", [&] { AFormateur->WriteByte(FMasqueSse); });
  Element(AFormateur, "Parametres", [&] { FParametres.SerialiserPourTrace(AFormateur, AFormat); });
  Element(AFormateur, "InfoCouplages", [&] {
    for (auto& c : FInfoCouplages) Element(AFormateur, "InfoCouplage", [&] { c.SerialiserPourTrace(AFormateur); });
  });
}

// ---------------------------------------------------------------------------

TInfoServiceInvocable::TInfoServiceInvocable() : TObjetInterfacable(true) {}

TInfoServiceInvocable::~TInfoServiceInvocable() { SetNombreMethodes(0); }

// Removes methods from the end and adds blank ones there, so the methods that remain keep their
// position and content. A negative number counts as 0.
void TInfoServiceInvocable::SetNombreMethodes(std::int32_t ANombre)
{
  auto n = static_cast<std::size_t>(std::max(ANombre, 0));
  while (FMethodes.size() > n)
  {
    TInfoMethodeServiceInvocable* m = FMethodes.back();
    FMethodes.pop_back();
    m->Detruire();
  }
  while (FMethodes.size() < n) FMethodes.push_back(Nouveau<TInfoMethodeServiceInvocable>());
}

// Raises an error for a bad position, whereas TrouverMethode answers an unknown name with null.
TInfoMethodeServiceInvocable* TInfoServiceInvocable::GetMethode(std::int32_t APosition)
{
  if (APosition < 0 || static_cast<std::size_t>(APosition) >= FMethodes.size()) LeverErreurEtendue();
  return FMethodes[static_cast<std::size_t>(APosition)];
}

TInfoMethodeServiceInvocable* TInfoServiceInvocable::TrouverMethode(const std::string& ANom)
{
  std::int32_t r;
  // The first match in list order wins, so a later method with an equal name is not reached.
  for (TInfoMethodeServiceInvocable* m : FMethodes)
    if (!ComparerChainesSansCasse(m->Nom(), ANom, r)) return m;
  return nullptr;
}

// With AStrict, one parameter with mpSortant is enough for false. Otherwise a parameter that goes
// both ways is tolerated, and just one that goes out alone gives false. A service without methods
// gives true.
bool TInfoServiceInvocable::SansSortie(bool AStrict)
{
  for (TInfoMethodeServiceInvocable* m : FMethodes)
    for (std::int32_t i = 0; i < m->NombreParametres(); ++i)
    {
      TypeModesParametre modes = m->GetParametre(i)->Modes();
      if (!modes.Contient(mpSortant)) continue;
      if (AStrict || !modes.Contient(mpEntrant)) return false;
    }
  return true;
}

// The count is checked before the methods are created. Existing methods are reused, and the caller
// then reads the new content over them.
std::int32_t TInfoServiceInvocable::LireNombreMethodes(IFormatter* AFormateur)
{
  std::int32_t n = LireCompteVerifie(AFormateur, kOctetsMinMethode);
  SetNombreMethodes(n);
  return n;
}

// The number comes before the methods because the reader must create them all before it fills
// them.
void TInfoServiceInvocable::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  AFormateur->WriteGUID(FGuidService);
  AFormateur->WriteString(FNomService);
  AFormateur->WriteInteger(FAutorisationsSpeciales);
  AFormateur->WriteInteger(NombreMethodes());
  for (TInfoMethodeServiceInvocable* m : FMethodes) AFormat->Ecrire(static_cast<IFSTout*>(m), AFormateur);
}

void TInfoServiceInvocable::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  FGuidService = AFormateur->ReadGUID();
  FNomService = AFormateur->ReadString();
  FAutorisationsSpeciales = AFormateur->ReadInteger();
  LireNombreMethodes(AFormateur);
  for (TInfoMethodeServiceInvocable* m : FMethodes) AFormat->Lire(static_cast<IFSTout*>(m), AFormateur);
}

// Same sequence as Serialiser, except that FAutorisationsSpeciales of the service is not written.
void TInfoServiceInvocable::SerialiserGeneriqueV1(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  AFormateur->WriteGUID(FGuidService);
  AFormateur->WriteString(FNomService);
  AFormateur->WriteInteger(NombreMethodes());
  for (TInfoMethodeServiceInvocable* m : FMethodes) AFormat->Ecrire(static_cast<IFSTout*>(m), AFormateur);
}

void TInfoServiceInvocable::DeserialiserGeneriqueV1(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  FGuidService = AFormateur->ReadGUID();
  FNomService = AFormateur->ReadString();
  // Not present in this form, so a fixed value replaces whatever the object held before.
  FAutorisationsSpeciales = 256;
  LireNombreMethodes(AFormateur);
  for (TInfoMethodeServiceInvocable* m : FMethodes) AFormat->Lire(static_cast<IFSTout*>(m), AFormateur);
}

// Calls the methods directly, not through AFormat, and writes no count, so Deserialiser cannot
// read the result back.
void TInfoServiceInvocable::SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  Element(AFormateur, "GuidService", [&] { AFormateur->WriteGUID(FGuidService); });
  Element(AFormateur, "NomService", [&] { AFormateur->WriteString(FNomService); });
  Element(AFormateur, "AutorisationsSpeciales", [&] { AFormateur->WriteInteger(FAutorisationsSpeciales); });
  Element(AFormateur, "Methodes", [&] {
    for (TInfoMethodeServiceInvocable* m : FMethodes)
      Element(AFormateur, "Methode", [&] { m->SerialiserPourTrace(AFormateur, AFormat); });
  });
}
