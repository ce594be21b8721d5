/*
 * Translates article contents and article numbers between one peer's memory and a form that the
 * other peer can resolve. TSerialisateurArticle leaves the C++ value's layout and lifetime to the
 * table's content serialiser, but moves the value through the net table's record buffer. The two
 * number serialisers exchange numbers for idents when writing and idents for numbers when reading.
 * A serialiser created without a table gets it from Deserialiser, which looks up the name written
 * by Serialiser in the formatter's context.
 */
#include "framework/database/net/SerialisateursArticle.h"

#include <cstring>

#include "framework/core/Format.h"
#include "framework/database/net/NetXi.h"
#include "framework/database/net/XiCS.h"

KV_CLASSE_IMPL_CREABLE(TSerialisateurArticle, &KvCreerObjet<TSerialisateurArticle>)
KV_CLASSE_IMPL_CREABLE(TSerialisateurNumeroArticle, &KvCreerObjet<TSerialisateurNumeroArticle>)
KV_CLASSE_IMPL_CREABLE(TSerialisateurNumeroEtGenreArticle, &KvCreerObjet<TSerialisateurNumeroEtGenreArticle>)
KV_DECLARER_META_INFO(TSerialisateurArticle)
KV_DECLARER_META_INFO(TSerialisateurNumeroArticle)
KV_DECLARER_META_INFO(TSerialisateurNumeroEtGenreArticle)

namespace
{
// Keeps the begin and end of an element paired around AEcrire. If AEcrire raises, the end is not
// written.
template <class F>
void Element(IFormatter* AFormateur, std::string_view ANom, F&& AEcrire)
{
  AFormateur->WriteBeginElement(ANom);
  AEcrire();
  AFormateur->WriteEndElement();
}

// Turns a result in error into its exception; a null result or one without error lets the caller
// go on.
void LeverResultat(const TRef<IResultat>& AResultat)
{
  if (AResultat && AResultat->EstErreur()) AResultat->CreerException()->Lever();
}

// The address is untyped, so the number is copied byte by byte rather than read through a cast
// pointer, which would need the right alignment and type.
std::uint32_t LireNumero(const void* AValeur)
{
  std::uint32_t n;
  std::memcpy(&n, AValeur, sizeof n);
  return n;
}

void EcrireNumero(void* AValeur, std::uint32_t ANumero) { std::memcpy(AValeur, &ANumero, sizeof ANumero); }

// Describes the C++ side of the number serialisers, a plain 4-byte number. They give it as their
// equivalent serialiser, while their own EcrireValeur and LireValeur do the translation to and
// from idents.
TRef<ISerialisateurParametre> SerialisateurCardinal()
{
  auto r = NouveauRef<TSerialisateurParametreRaw>(4, -1);
  r->DefinirValeurCpp(sizeof(std::uint32_t), false);
  return TRef<ISerialisateurParametre>(r.get());
}
}  // namespace

std::string NomPersistanceTable(TXiClientServeur_* ATable)
{
  // The name is taken from the table's modification delegate; a delegate that does not offer
  // IPersistanceXi raises with the table's class name.
  TRef<IPersistanceXi> p = Supports<IPersistanceXi>(ATable->GetDelegueModifications());
  if (!p) throw Exception(SerialisateursArticle_RS_TableSansPersistance_S, {ATable->NomClasse()});
  return p->NomPersistance();
}

TNetXi* NetXiDuContexte(IFormatter* AFormateur, const std::string& ANom)
{
  TRef<IContexteSerialisation> contexte = AFormateur->GetContexte();
  TObject* objet = nullptr;
  TNetXi* net = nullptr;
  // A missing context, an unknown name, an object of another class and a net table without its
  // table all end in the same exception, so callers can use the returned pointer and its Table()
  // without a test.
  if (contexte && contexte->TryGetObjet(ANom, objet)) net = dynamic_cast<TNetXi*>(objet);
  if (!net || !net->Table()) throw Exception(SerialisateursArticle_RS_TableInconnue_S, {ANom});
  return net;
}

// ---------------------------------------------------------------------------

TSerialisateurArticle::TSerialisateurArticle(TArgCompte AArg) : TSerialisateurParametre(AArg) {}

// The content serialiser is taken at once, but the net table has to wait for NetTable, because
// finding it needs a formatter's context.
TSerialisateurArticle::TSerialisateurArticle(TXiClientServeur_* ATable)
    : TSerialisateurParametre(TArgCompte{true}), FTable(ATable), FSerialisateurContenu(ATable->GetSerialisateurContenu())
{
}

ISerialisateurParametre& TSerialisateurArticle::Contenu() const
{
  // An instance created without a table has no content serialiser until Deserialiser has run.
  // Every method that delegates goes through here, so such early use raises instead of
  // dereferencing null.
  if (!FSerialisateurContenu) throw Exception(SerialisateursArticle_RS_TableInconnue_S, {std::string()});
  return *FSerialisateurContenu;
}

TNetXi& TSerialisateurArticle::NetTable(IFormatter* AFormateur)
{
  // Looked up in the context of the first formatter met, then kept: later formatters use the same
  // net table whatever their own context holds. The pointer is borrowed, so the net table must
  // outlive its use here.
  if (!FNetTable) FNetTable = NetXiDuContexte(AFormateur, NomPersistanceTable(FTable));
  return *FNetTable;
}

// The container comes from the content serialiser, so the address that EcrireValeur and LireValeur
// take from it is that of the article's record in memory.
TConteneurParametre* TSerialisateurArticle::CreerConteneur(const std::string& ANom) { return Contenu().CreerConteneur(ANom); }
void TSerialisateurArticle::LibererConteneur(TConteneurParametre* AConteneur, bool ALiberer)
{
  Contenu().LibererConteneur(AConteneur, ALiberer);
}
void TSerialisateurArticle::CopierValeur(const void* ASource, void* ADestination, bool ALiberer)
{
  Contenu().CopierValeur(ASource, ADestination, ALiberer);
}
void TSerialisateurArticle::ViderValeur(void* ADestination, bool ALiberer) { Contenu().ViderValeur(ADestination, ALiberer); }
std::int32_t TSerialisateurArticle::GetTaille() { return Contenu().GetTaille(); }
std::int32_t TSerialisateurArticle::GetAlignement() { return Contenu().GetAlignement(); }
bool TSerialisateurArticle::EstGere() { return Contenu().EstGere(); }
bool TSerialisateurArticle::EstFlottant() { return Contenu().EstFlottant(); }
std::size_t TSerialisateurArticle::TailleValeur() { return Contenu().TailleValeur(); }
std::size_t TSerialisateurArticle::AlignementValeur() { return Contenu().AlignementValeur(); }
void TSerialisateurArticle::InitialiserValeur(void* AValeur) { Contenu().InitialiserValeur(AValeur); }
void TSerialisateurArticle::FinaliserValeur(void* AValeur) { Contenu().FinaliserValeur(AValeur); }

void TSerialisateurArticle::EcrireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur,
                                         TypeClasseFormatSerialisation AFormat, bool)
{
  TNetXi& net = NetTable(AFormateur);
  // The net table's own buffer serves as the intermediate record, so its previous content is
  // overwritten. The conversion is checked before the record is written: an error raises with
  // nothing of this value in the stream.
  LeverResultat(net.EcrireArticleDansTampon(AConteneur->AdresseValeur(), net.TamponArticle(), 0, 0));
  net.EcrireEnregistrement(AFormateur, AFormat, net.TamponArticle());
}

void TSerialisateurArticle::LireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur,
                                       TypeClasseFormatSerialisation AFormat, bool)
{
  TNetXi& net = NetTable(AFormateur);
  // The reverse path: the record is taken from the stream into the shared buffer, then converted
  // into the container's value. A conversion error raises after the record has been consumed.
  net.LireEnregistrement(AFormateur, AFormat, net.TamponArticle());
  LeverResultat(net.LireArticleDepuisTampon(net.TamponArticle(), AConteneur->AdresseValeur(), 0));
}

void TSerialisateurArticle::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TSerialisateurParametre::Serialiser(AFormateur, AFormat);
  // This name is the key that the receiver's context must know. Writing it needs a context on this
  // side too, unless the net table has already been found.
  AFormateur->WriteString(NetTable(AFormateur).Nom());
}

void TSerialisateurArticle::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TSerialisateurParametre::Deserialiser(AFormateur, AFormat);
  // The name follows the inherited description, in the order Serialiser wrote them. Net table,
  // table and content serialiser are replaced together because they must all belong to the same
  // table.
  FNetTable = NetXiDuContexte(AFormateur, AFormateur->ReadString());
  FTable = FNetTable->Table();
  FSerialisateurContenu = FTable->GetSerialisateurContenu();
}

void TSerialisateurArticle::SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TSerialisateurParametre::SerialiserPourTrace(AFormateur, AFormat);
  // The trace goes through FTable and not NetTable, so it needs no serialisation context and also
  // works before a table is known.
  Element(AFormateur, "NomNetTable", [&] { AFormateur->WriteString(FTable ? NomPersistanceTable(FTable) : std::string()); });
}

// ---------------------------------------------------------------------------

TSerialisateurNumeroArticle::TSerialisateurNumeroArticle(TArgCompte AArg)
    : TSerialisateurParametreRaw(AArg), FCardinal(SerialisateurCardinal())
{
  // An instance waiting for its description starts with a Cardinal's size, the only one
  // Deserialiser accepts.
  DefinirTailleUtile(4);
  FAlignement = 4;
}

TSerialisateurNumeroArticle::TSerialisateurNumeroArticle(TXiClientServeur_* ATable)
    : TSerialisateurParametreRaw(4, -1), FTable(ATable), FCardinal(SerialisateurCardinal())
{
}

void TSerialisateurNumeroArticle::EcrireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur,
                                               TypeClasseFormatSerialisation, bool)
{
  // If article 7 here bears ident 1042, 1042 is sent; a peer where that ident belongs to article 3
  // stores 3 in LireValeur. FTable must have been set, by the constructor or by Deserialiser.
  AFormateur->WriteCardinal(FTable->IdentDeNumeroObligatoire(LireNumero(AConteneur->AdresseValeur())));
}

void TSerialisateurNumeroArticle::LireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur,
                                             TypeClasseFormatSerialisation, bool)
{
  const std::uint32_t ident = AFormateur->ReadCardinal();
  EcrireNumero(AConteneur->AdresseValeur(), FTable->NumeroDeIdentObligatoire(ident));
}

void TSerialisateurNumeroArticle::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TSerialisateurParametreRaw::Serialiser(AFormateur, AFormat);
  AFormateur->WriteString(NomPersistanceTable(FTable));
}

void TSerialisateurNumeroArticle::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TSerialisateurParametreRaw::Deserialiser(AFormateur, AFormat);
  // Values are always Cardinals, whatever the description says.
  if (TailleUtile() != 4) LeverErreurLectureFlux();
  FTable = NetXiDuContexte(AFormateur, AFormateur->ReadString())->Table();
}

void TSerialisateurNumeroArticle::SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TSerialisateurParametreRaw::SerialiserPourTrace(AFormateur, AFormat);
  Element(AFormateur, "NomTable", [&] { AFormateur->WriteString(FTable ? NomPersistanceTable(FTable) : std::string()); });
}

// ---------------------------------------------------------------------------

TSerialisateurNumeroEtGenreArticle::TSerialisateurNumeroEtGenreArticle(TArgCompte AArg)
    : TSerialisateurParametreRaw(AArg), FCardinal(SerialisateurCardinal())
{
  DefinirTailleUtile(4);
  FAlignement = 4;
}

// An entry's position is the genre it serves, so the order of ATables matters and a genre without
// table needs a nullptr in its place.
TSerialisateurNumeroEtGenreArticle::TSerialisateurNumeroEtGenreArticle(std::vector<TXiClientServeur_*> ATables)
    : TSerialisateurParametreRaw(4, -1), FTables(std::move(ATables)), FCardinal(SerialisateurCardinal())
{
}

TXiClientServeur_* TSerialisateurNumeroEtGenreArticle::TableDuGenre(std::uint8_t AGenre) const
{
  // A genre beyond the list is treated like an empty entry: with three tables, genre 3 gives
  // nullptr and the number crosses unchanged. Both peers need the same list, or one would
  // translate a value that the other leaves alone.
  return AGenre < FTables.size() ? FTables[AGenre] : nullptr;
}

void TSerialisateurNumeroEtGenreArticle::EcrireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur,
                                                      TypeClasseFormatSerialisation, bool)
{
  // Without a coupled parameter the genre stays 0, which selects the first table if there is one.
  std::uint8_t genre = 0;
  if (AConteneur->NombreConteneursCouples() > 0)
    std::memcpy(&genre, AConteneur->GetConteneursCouples(0)->AdresseValeur(), 1);
  const std::uint32_t numero = LireNumero(AConteneur->AdresseValeur());
  TXiClientServeur_* table = TableDuGenre(genre);
  // The ident is found before the genre byte is written, so a missing article raises without
  // leaving half a value in the stream.
  const std::uint32_t valeur = table ? table->IdentDeNumeroObligatoire(numero) : numero;
  AFormateur->WriteByte(genre);
  AFormateur->WriteCardinal(valeur);
}

void TSerialisateurNumeroEtGenreArticle::LireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur,
                                                    TypeClasseFormatSerialisation, bool)
{
  // The table is chosen by the genre sent with the value, not by the coupled container, which is
  // neither read nor filled here. The two parameters can therefore be read in either order.
  const std::uint8_t genre = AFormateur->ReadByte();
  const std::uint32_t valeur = AFormateur->ReadCardinal();
  TXiClientServeur_* table = TableDuGenre(genre);
  EcrireNumero(AConteneur->AdresseValeur(), table ? table->NumeroDeIdentObligatoire(valeur) : valeur);
}

void TSerialisateurNumeroEtGenreArticle::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TSerialisateurParametreRaw::Serialiser(AFormateur, AFormat);
  AFormateur->WriteInteger(static_cast<std::int32_t>(FTables.size()));
  // A missing table is written as an empty name rather than skipped, so that the following tables
  // keep their positions and hence their genres.
  for (TXiClientServeur_* t : FTables) AFormateur->WriteString(t ? NomPersistanceTable(t) : std::string());
}

void TSerialisateurNumeroEtGenreArticle::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TSerialisateurParametreRaw::Deserialiser(AFormateur, AFormat);
  if (TailleUtile() != 4) LeverErreurLectureFlux();
  const std::int32_t nombre = AFormateur->ReadInteger();
  // One byte selects the table: more entries than 256 cannot be reached.
  if (nombre < 0 || nombre > 256) LeverErreurLectureFlux();
  FTables.clear();
  for (std::int32_t i = 0; i < nombre; ++i)
  {
    const std::string nom = AFormateur->ReadString();
    // An empty name becomes a nullptr entry: the names "A", "", "B" give B genre 2, as on the
    // sending side.
    FTables.push_back(nom.empty() ? nullptr : NetXiDuContexte(AFormateur, nom)->Table());
  }
}

void TSerialisateurNumeroEtGenreArticle::SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TSerialisateurParametreRaw::SerialiserPourTrace(AFormateur, AFormat);
  Element(AFormateur, "Tables", [&] {
    for (TXiClientServeur_* t : FTables)
      Element(AFormateur, "Table", [&] { AFormateur->WriteString(t ? NomPersistanceTable(t) : std::string("NIL")); });
  });
}
