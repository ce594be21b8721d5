/*
 * Reads and writes the base file as a sequence of marked sections: a header whose layout depends
 * on its sub-version, one parameters section, the table sections, then modification commands up to
 * the end. Each section carries its body size, which the reader checks against the stream position
 * once the body is consumed. The same reading code serves three uses: loading a base, reading only
 * the header, and building a skeleton of offsets that can later be copied out section by section.
 * Callers must alternate the "is there another" test with the matching read, because the two share
 * counters and the truncation flag.
 */
#include "framework/database/net/NetDatabaseFormatter.h"

#include <algorithm>
#include <cstring>

#include "framework/core/Encodage.h"
#include "framework/core/Format.h"
#include "framework/database/ExceptionsNet.h"
#include "framework/database/FiltresPersistance.h"
#include "framework/database/net/Commandes.h"
#include "framework/database/net/FichierReseau.h"
#include "framework/database/net/GestionChiffrementAsymClient.h"
#include "framework/database/net/ImplGestionSecretChiffrementSymetriqueBaseProduit.h"
#include "framework/database/net/NetDonnee.h"

KV_CLASSE_IMPL(TNetFormatter)
KV_CLASSE_IMPL(TNetDatabaseFormatter)

namespace
{
TRef<IResultat> ErreurFormateur(const std::string& ATexte) { return NouveauRef<TErreur>(ATexte); }

std::string TexteFormateur(const TResourceString& ARessource) { return LoadResString(ARessource); }

std::string TexteFormateur(const TResourceString& ARessource, const std::string& AArg)
{
  return Format(LoadResString(ARessource), {AArg});
}

const std::string kMarqueParametres = "PARAM";
const std::string kMarqueDonnee = "DATA";
const std::string kMarqueCommande = "CMD";

// A section marker as written: Int32 length, then the text.
TBytes FormeMarque(const std::string& AMarque)
{
  // Gives the bytes of a marker so that a cut one can be recognised: "CMD" becomes 03 00 00 00 43
  // 4D 44, seven bytes, with the length stored least significant byte first.
  TBytes r;
  const auto n = static_cast<std::uint32_t>(AMarque.size());
  for (int i = 0; i < 4; ++i) r.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  for (char c : AMarque) r.push_back(static_cast<std::uint8_t>(c));
  return r;
}
}  // namespace

// --- The header records

std::string LireChaineCourte(const std::uint8_t* ABloc, std::size_t ATailleBloc)
{
  // The first byte is the length and the text follows. The length is capped to the block, so a
  // 256-byte block never yields more than 255 characters, and an empty block yields an empty
  // string before its first byte is touched.
  if (ATailleBloc == 0) return {};
  const std::size_t n = std::min<std::size_t>(ABloc[0], ATailleBloc - 1);
  return TEncoding::Windows1252()->GetString({ABloc + 1, n});
}

std::string TypeEnteteNetBase::Identifiant() const
{
  // A damaged length byte (up to 255) still stays within the 40-byte field.
  std::array<std::uint8_t, TailleIdentifiantBase> b = IdentifiantBase;
  // A stored length of 200 is read as 38, the longest identifier the field keeps.
  b[0] = static_cast<std::uint8_t>(std::min<int>(b[0], LongueurMaxIdentifiantBase));
  return LireChaineCourte(b.data(), b.size());
}

void TypeEnteteNetBase::DefinirIdentifiant(std::string_view AIdentifiant)
{
  TBytes o = TEncoding::Windows1252()->GetBytes(AIdentifiant);
  // The limit applies after encoding, so it counts stored bytes. The zero fill below then clears
  // the whole field, leaving nothing of a longer previous identifier behind a shorter one.
  if (o.size() > static_cast<std::size_t>(LongueurMaxIdentifiantBase)) o.resize(LongueurMaxIdentifiantBase);
  IdentifiantBase.fill(0);
  IdentifiantBase[0] = static_cast<std::uint8_t>(o.size());
  std::copy(o.begin(), o.end(), IdentifiantBase.begin() + 1);
}

// Fixed layout, inverse of DepuisOctets: the table count in bytes 0 to 3, the flags in 4 to 7,
// both least significant byte first, then the identifier from byte 8. A count of 258 is written 02
// 01 00 00. Built byte by byte, the result doesn't depend on the machine's byte order.
std::array<std::uint8_t, TailleEnteteNetBase> TypeEnteteNetBase::EnOctets() const
{
  std::array<std::uint8_t, TailleEnteteNetBase> r{};
  const auto n = static_cast<std::uint32_t>(NombreNetDonnees);
  for (int i = 0; i < 4; ++i)
  {
    r[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
    r[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(Flags >> (8 * i));
  }
  std::copy(IdentifiantBase.begin(), IdentifiantBase.end(), r.begin() + 8);
  return r;
}

TypeEnteteNetBase TypeEnteteNetBase::DepuisOctets(const std::uint8_t* AOctets)
{
  // The caller must supply a full record, 8 bytes plus the identifier field, as no length is
  // passed here. The values are taken as they are, and checks on them belong to the readers.
  TypeEnteteNetBase e;
  std::uint32_t n = 0, f = 0;
  for (int i = 0; i < 4; ++i)
  {
    n |= static_cast<std::uint32_t>(AOctets[i]) << (8 * i);
    f |= static_cast<std::uint32_t>(AOctets[4 + i]) << (8 * i);
  }
  e.NombreNetDonnees = static_cast<std::int32_t>(n);
  e.Flags = f;
  std::copy(AOctets + 8, AOctets + 8 + TailleIdentifiantBase, e.IdentifiantBase.begin());
  return e;
}

// --- Formatter classes

void TNetFormatter::WriteMetaInfo(IMetaInfo* AMetaInfo)
{
  // A class that offers an alias is written under the alias's meta-information instead of its own;
  // ReadMetaInfo makes the opposite exchange. Changing one side alone would break the reading of
  // commands. A null or a class without alias takes the ordinary path.
  if (AMetaInfo)
    if (TRef<IAvecAliasCommande> avecAlias = Supports<IAvecAliasCommande>(static_cast<IInterface*>(AMetaInfo)))
      if (TRef<IMetaInfo> alias = avecAlias->GetMetaInfoAlias())
      {
        TBinaryFormatter::WriteMetaInfo(alias.get());
        return;
      }
  TBinaryFormatter::WriteMetaInfo(AMetaInfo);
}

TRef<IMetaInfo> TNetFormatter::ReadMetaInfo()
{
  TRef<IMetaInfo> m = TBinaryFormatter::ReadMetaInfo();
  // An alias found in the stream is replaced by the class it stands for, so callers get the real
  // class. An alias that gives no class is returned as read.
  if (m)
    if (TRef<IAliasCommande> alias = Supports<IAliasCommande>(static_cast<IInterface*>(m.get())))
      if (TRef<IMetaInfo> classe = alias->GetMetaInfoClasse()) return classe;
  return m;
}

const TEncoding* TNetFormatterClasse::Encodage() const { return TEncoding::UTF8(); }

bool TNetFormatterClasse::ReconnaitSignature(std::uint16_t, const std::string&, IFormatter*) const { return false; }

std::int32_t TNetFormatterClasse::LireInfosEntete(IFormatter*, TRef<IInterface>, TypeStrategieCertificatChiffrement,
                                                  TypeVersion& AVersion, TypeProduitKovalin& AProduitAttendu,
                                                  TRef<IGestionSecretChiffrementSymetrique>& AGestionSecret) const
{
  // The outputs are set even though the answer is "invalid", so a caller never sees values left
  // from an earlier attempt. A format that can read its header overrides this.
  AVersion = {};
  AProduitAttendu = ProduitAttendu();
  AGestionSecret = nullptr;
  return InfosEnteteInvalide;
}

TypeClasseFormatSerialisation TNetFormatterClasse::ClasseFormatCommandes() const { return TFSFichierCommandes::Classe(); }

const TNetDatabaseFormatterClasse* TNetDatabaseFormatterClasse::Instance()
{
  // A single shared instance, built on first use and kept until the program ends, so formatters
  // can hold its address without owning it.
  static const TNetDatabaseFormatterClasse s;
  return &s;
}

bool TNetDatabaseFormatterClasse::ReconnaitSignature(std::uint16_t ASignature, const std::string&, IFormatter*) const
{
  return ASignature == Signature();
}

std::int32_t TNetDatabaseFormatterClasse::LireInfosEntete(IFormatter* AFormateur, TRef<IInterface> ASource,
                                                          TypeStrategieCertificatChiffrement AStrategie, TypeVersion& AVersion,
                                                          TypeProduitKovalin& AProduitAttendu,
                                                          TRef<IGestionSecretChiffrementSymetrique>& AGestionSecret) const
{
  AProduitAttendu = ProduitAttendu();
  // A temporary formatter over the caller's stream does the reading. LireInfosEnteteFormateur puts
  // the stream position back, so the caller's formatter can go on from where it was.
  TPossede<TNetFormatter> f(CreerSurFormateur(AFormateur, std::move(ASource)));
  return static_cast<TNetDatabaseFormatter*>(f.get())->LireInfosEnteteFormateur(AStrategie, AVersion, AGestionSecret);
}

TNetFormatter* TNetDatabaseFormatterClasse::CreerSurFichier(IFichierNetBase* AFichier, TRef<IInterface> ASource) const
{
  return Nouveau<TNetDatabaseFormatter>(this, AFichier, std::move(ASource));
}

TNetFormatter* TNetDatabaseFormatterClasse::CreerSurFormateur(IFormatter* AFormateur, TRef<IInterface> ASource) const
{
  return Nouveau<TNetDatabaseFormatter>(this, AFormateur, std::move(ASource));
}

// --- TNetFormatter

TNetFormatter::TNetFormatter(TNetFormatterClass AClasse, IFichierNetBase* AFichier, TRef<IInterface> ASource)
    : TBinaryFormatter(AFichier->GetFichierReseau()->Flux(), false, AClasse->Encodage()),
      FClasse(AClasse),
      FFichier(AFichier),
      FSource(std::move(ASource))
{
  // The file's own formatter works on the same stream, so it is given the same encoding; otherwise
  // the two would decode the same strings differently.
  AFichier->GetFichierReseau()->Formateur()->SetEncoding(AClasse->Encodage());
}

TNetFormatter::TNetFormatter(TNetFormatterClass AClasse, IFormatter* AFormateur, TRef<IInterface> ASource)
    : TBinaryFormatter(AFormateur->GetStream(), false, AFormateur->GetEncoding()), FClasse(AClasse), FSource(std::move(ASource))
{
  // Built over another formatter, this one has no file and borrows its stream, encoding and
  // context. Code that uses FFichier must therefore test it first.
  SetContexte(AFormateur->GetContexte().get());
}

TRef<IResultat> TNetFormatter::LireCommande(TRef<TCommandeModification>& ACommande)
{
  ACommande = nullptr;
  return {};
}

// --- TNetDatabaseFormatter: reading

void TNetDatabaseFormatter::LeverLecture(const std::string& ATexte) { throw EExceptionLectureStream(ErreurFormateur(ATexte)); }

std::string TNetDatabaseFormatter::NomFichier() { return FFichier ? FFichier->GetNomComplet() : std::string(); }

std::int64_t TNetDatabaseFormatter::LireTaille(const std::string& ATexte)
{
  // Reads a section size and refuses one that is negative or larger than what remains, so that
  // skipping or slicing a body by its size stays inside the stream.
  const std::int64_t s = ReadInteger();
  if (s < 0 || s > FFlux->Restant()) LeverLecture(ATexte);
  return s;
}

void TNetDatabaseFormatter::LireAncienBlocEcrivain()
{
  // In sub-versions 0 to 2 the writer is a name in a fixed 256-byte block, length byte first,
  // followed by four version numbers. The name is compared in upper case, and an unknown one gives
  // PKV_NONASSIGNE rather than an error.
  std::uint8_t bloc[256];
  ReadRaw(bloc, sizeof bloc);
  std::string nom = LireChaineCourte(bloc, sizeof bloc);
  std::transform(nom.begin(), nom.end(), nom.begin(), [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  if (nom == "ORB") FProduitEcrivain = PKV_ORB;
  else if (nom == "MIRELTO") FProduitEcrivain = PKV_MIRELTO;
  else if (nom == "DALERON") FProduitEcrivain = PKV_DL;
  else if (nom == "APPLICATIONCSTEST" || nom == "CLIENTSERVEURTEST") FProduitEcrivain = PKV_CSTEST;
  else FProduitEcrivain = PKV_NONASSIGNE;
  // The old block stores neither of these two, so fixed values are set; otherwise a formatter used
  // twice would keep those of the previous header.
  FTypeLogicielEcrivain = GAI_Indefini;
  FPaysDistribution = FRANCE;
  std::vector<std::uint32_t> n(4);
  for (auto& v : n) v = ReadCardinal();
  FVersionBase = TypeVersion(std::move(n));
}

void TNetDatabaseFormatter::VerifierVersion()
{
  const auto& n = FVersionBase.Numeros;
  // Exactly four numbers are required, which matters from sub-version 3 on, where the file stores
  // its own count. The first three are bounded: 2099, 9, 39 passes, while 2100, 10 or 40 in its
  // own place is refused. The fourth is free.
  if (n.size() != 4 || n[0] >= 2100 || n[1] >= 10 || n[2] >= 40) LeverLecture(TexteFormateur(FormatFichierBase_RS_VersionNonRaisonnable));
}

void TNetDatabaseFormatter::CreerGestionSecret(std::int32_t ASousVersion, const TBytes& ABloc1, const TBytes& ABloc2,
                                               TypeStrategieCertificatChiffrement AStrategie, bool AAvecBase)
{
  // The source may be absent or not offer this interface; the secret management is then created
  // with a null one.
  TRef<IGestionChiffrementAsymSecretChiffrementSymetrique> asym =
      FSource ? Supports<IGestionChiffrementAsymSecretChiffrementSymetrique>(FSource.get()) : nullptr;
  if (ASousVersion <= 4)
    FGestionSecret = TGestionSecretChiffrementSymetrique::PourAncienFichier(asym);
  else if (ASousVersion == 5)
    FGestionSecret = TGestionSecretChiffrementSymetrique::PourSecretsV15(asym, ABloc1, ABloc2);
  else
  {
    TGestionSecretChiffrementSymetrique* existante = nullptr;
    // The base's present management is handed on only for a real load. A header-only or skeleton
    // reading passes none, so it doesn't involve the state of an open base.
    if (AAvecBase && FFichier && FFichier->GetBase())
      existante = dynamic_cast<TGestionSecretChiffrementSymetrique*>(FFichier->GetBase()->GestionSecret().get());
    FGestionSecret = TGestionSecretChiffrementSymetrique::PourBloc(asym, ABloc1, AStrategie, existante);
  }
}

TRef<IResultat> TNetDatabaseFormatter::LireEntete(TypeStrategieCertificatChiffrement AStrategie)
{
  return LireEnteteFichier(AStrategie, nullptr, false);
}

TRef<IResultat> TNetDatabaseFormatter::LireEnteteFichier(TypeStrategieCertificatChiffrement AStrategie,
                                                         TConstructeurSquelette* AConstructeur, bool AEnteteSeule)
{
  // Counters and flags restart here, because DonneeSuivante compares the sections read since this
  // header with the count it announces.
  FNombreNetDonneesLues = 0;
  FCommandeTronquee = false;
  FEnteteNetFichier.Signature = ReadWord();
  FEnteteNetFichier.VersionFichier = ReadByte();
  FEnteteNetFichier.SousVersionFichier = ReadByte();
  const std::int32_t sousVersion = FEnteteNetFichier.SousVersionFichier;
  // The sub-version decides the layout of everything that follows, so a number above the known
  // ones is refused before any further byte is read.
  if (FEnteteNetFichier.VersionFichier != VersionFichierBase || sousVersion > SousVersionFichierBase)
    LeverLecture(TexteFormateur(FormatFichierBase_RS_SignatureInconnue));

  FEnteteNetBase = {};
  if (sousVersion <= 2) LireAncienBlocEcrivain();
  TBytes bloc1, bloc2;
  // What each sub-version adds: 0 has only the table count; 1 adds the identifier; 2 has the full
  // record with flags; 3 puts the writer's product and version before it; 4 inserts the software
  // kind and the country; 5 appends two secret blocks; 6 appends a canary and a single block.
  switch (sousVersion)
  {
    case 0: FEnteteNetBase.NombreNetDonnees = ReadInteger(); break;
    case 1:
    {
      std::uint8_t b[4 + TailleIdentifiantBase];
      ReadRaw(b, sizeof b);
      std::uint32_t n = 0;
      // This form has no flags, so the identifier starts at byte 4, not 8, and DepuisOctets can't
      // be used.
      for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(b[i]) << (8 * i);
      FEnteteNetBase.NombreNetDonnees = static_cast<std::int32_t>(n);
      std::copy(b + 4, b + sizeof b, FEnteteNetBase.IdentifiantBase.begin());
      break;
    }
    default:
    {
      if (sousVersion >= 3)
      {
        Read(&FProduitEcrivain, 0, TypeInfo<TypeProduitKovalin>());
        if (sousVersion >= 4)
        {
          Read(&FTypeLogicielEcrivain, 0, TypeInfo<TypeGenreApplicationKovalin>());
          Read(&FPaysDistribution, 0, TypeInfo<TypePaysDistribution>());
        }
        else
        {
          FTypeLogicielEcrivain = GAI_Indefini;
          FPaysDistribution = FRANCE;
        }
        // The count is checked against what remains before it sizes anything.
        const std::size_t n = VerifierCompte(ReadInteger(), 4);
        std::vector<std::uint32_t> numeros(n);
        for (auto& v : numeros) v = ReadCardinal();
        FVersionBase = TypeVersion(std::move(numeros));
      }
      std::uint8_t b[TailleEnteteNetBase];
      ReadRaw(b, sizeof b);
      FEnteteNetBase = TypeEnteteNetBase::DepuisOctets(b);
      if (sousVersion == 5)
      {
        bloc1 = ReadBytes();
        bloc2 = ReadBytes();
      }
      else if (sousVersion == 6)
      {
        std::uint8_t canary[16];
        // The canary is compared before the secret block is read, so a header that is out of step
        // stops here and its bytes are never taken for a secret.
        ReadRaw(canary, sizeof canary);
        const auto& attendu = TGestionSecretChiffrementSymetrique::Canary();
        if (!std::equal(attendu.begin(), attendu.end(), canary)) LeverLecture(TexteFormateur(FormatFichierBase_RS_CanaryNonVerifie));
        bloc1 = ReadBytes();
      }
      break;
    }
  }
  // The identifier of a 1.1 header keeps at most 38 characters: re-stored that way.
  FEnteteNetBase.DefinirIdentifiant(FEnteteNetBase.Identifiant());
  VerifierVersion();
  CreerGestionSecret(sousVersion, bloc1, bloc2, AStrategie, !AEnteteSeule && !AConstructeur);
  // The header-only reading ends before the base is modified and before the parameters are
  // touched; LireInfosEnteteFormateur relies on this.
  if (AEnteteSeule) return {};

  if (AConstructeur)
    AConstructeur->GererEnteteFichier(FEnteteNetFichier, FClasse->GestionEnteteNetBase(), FEnteteNetBase, FGestionSecret,
                                      FProduitEcrivain, FTypeLogicielEcrivain, FPaysDistribution, FVersionBase);
  else if (FFichier && FFichier->GetBase())
  {
    // The base receives its identity, flags and secret management before its parameters are read
    // below. ApresEnteteLu comes last, once all of these are in place, and only for a base being
    // read from a stream.
    IBaseFichierNet* base = FFichier->GetBase();
    base->DefinirIdentifiantBase(FEnteteNetBase.Identifiant());
    base->DefinirFlagsBase(FEnteteNetBase.Flags);
    base->DefinirProduitEcrivain(FProduitEcrivain);
    base->DefinirPaysDistribution(FPaysDistribution);
    base->DefinirGestionSecret(FGestionSecret);
    base->AppliquerVersion(FVersionBase, true);
    if (base->EtatPresent(EtatBaseLectureStream)) base->ApresEnteteLu();
  }

  // Taken before the marker, so a skeleton can separate prefix from body. For "PARAM" the prefix
  // is 13 bytes: 4 for the length, 5 for the text and 4 for the size.
  const std::int64_t debut = FFlux->Position();
  if (!ReadStringIfEqual(kMarqueParametres)) LeverLecture(TexteFormateur(FormatFichierBase_RS_SignatureParametres));
  const std::int64_t taille = LireTaille(TexteFormateur(FormatFichierBase_RS_TailleLueEcrite));
  const std::int64_t corps = FFlux->Position();
  if (AConstructeur)
    AConstructeur->GererParametresBase(this, debut, corps - debut, taille);
  else if (FFichier)
    FFichier->LireParametres(this);
  // Whoever took the body, file or skeleton builder, must leave the stream exactly at its end, or
  // the next marker would be looked for in the wrong place.
  if (FFlux->Position() != corps + taille) LeverLecture(TexteFormateur(FormatFichierBase_RS_TailleLueEcrite));
  return {};
}

bool TNetDatabaseFormatter::DonneeSuivante()
{
  if (ReadStringIfEqual(kMarqueDonnee)) return true;
  // Without another table marker, the sections read must match the header: 12 announced and 11
  // read raises. The count grows in LireNetDonneeFichier, so each true answer here must be
  // followed by one read.
  if (FNombreNetDonneesLues != FEnteteNetBase.NombreNetDonnees) LeverLecture(TexteFormateur(FormatFichierBase_RS_NombreTables));
  return false;
}

TRef<IResultat> TNetDatabaseFormatter::LireNetDonnee(TCustomNetDonnee*& ADonnee) { return LireNetDonneeFichier(ADonnee, nullptr); }

TRef<IResultat> TNetDatabaseFormatter::LireNetDonneeFichier(TCustomNetDonnee*& ADonnee, TConstructeurSquelette* AConstructeur)
{
  ADonnee = nullptr;
  // The table marker is already consumed, so the prefix handed to a skeleton covers the name, the
  // class name and the size only.
  const std::int64_t debut = FFlux->Position();
  const std::string nom = ReadString();
  ReadString();  // the class name
  const std::int64_t taille = LireTaille(TexteFormateur(FormatFichierBase_RS_DifferenceTaille_S, nom));
  const std::int64_t corps = FFlux->Position();
  TRef<IResultat> resultat;
  if (AConstructeur)
    AConstructeur->GererNetDonnee(this, nom, debut, corps - debut, taille);
  else
  {
    TCustomNetDonnee* d = nullptr;
    // The stored name is translated before the lookup, so a table can be found under a name other
    // than the one in the file.
    if (FFichier && FFichier->GetBase()) d = FFichier->GetBase()->NetDonneeParNom(TraduireNomNetDonnee(nom));
    if (!d)
    {
      // A table the base doesn't know is stepped over by its size and reported in the result
      // instead of raised, so the tables after it can still be read.
      FFlux->Seek(taille, soCurrent);
      resultat = ErreurFormateur(TexteFormateur(FormatFichierBase_RS_NetDonneeInconnue_S, nom));
    }
    else
    {
      try
      {
        d->Deserialiser(this, TFSTout::Classe());
      }
      catch (const EExceptionDeserializationNetDonnee& E)
      {
        // This exception becomes a returned result and reading goes on, but the position check
        // below still applies: the table must have consumed its whole body before raising it.
        resultat = E.Resultat();
      }
      catch (const EResultat& E)
      {
        // A block that gives no reason still names itself.
        if (E.Resultat() || std::strlen(E.what()) != 0) throw;
        LeverLecture(Format(LoadResString(NetDonnee_RS_ErreurDeserialisation_S), {nom}));
      }
      ADonnee = d;
    }
  }
  // Unknown tables and those with reported errors count too, since the header counts sections, not
  // successful reads.
  ++FNombreNetDonneesLues;
  if (FFlux->Position() != corps + taille) LeverLecture(TexteFormateur(FormatFichierBase_RS_DifferenceTaille_S, nom));
  return resultat;
}

bool TNetDatabaseFormatter::CommandeSuivante()
{
  // Returns true for a complete marker and also for one cut by the end of the file.
  // LireCommandeFichier must then be called, as it turns the flag into the reported error. Only an
  // exact end of file gives false.
  FCommandeTronquee = false;
  // Kept from before the marker, so that a truncated command can later be located from its first
  // byte.
  FDebutSection = FFlux->Position();
  if (ReadStringIfEqual(kMarqueCommande)) return true;
  const std::int64_t restant = FFlux->Restant();
  if (restant == 0) return false;
  // A marker cut short by the end of the file: the last append did not complete.
  static const TBytes marque = FormeMarque(kMarqueCommande);
  // With the five bytes 03 00 00 00 43 left, the comparison finds the start of a "CMD" marker and
  // reports a truncation. Five different bytes, or seven or more that aren't the marker, are
  // damage and raise.
  if (restant < static_cast<std::int64_t>(marque.size()))
  {
    const std::int64_t position = FFlux->Position();
    TBytes fin;
    FFlux->LireOctets(fin, restant);
    FFlux->Seek(position, soBeginning);
    if (std::equal(fin.begin(), fin.end(), marque.begin()))
    {
      FCommandeTronquee = true;
      return true;
    }
  }
  LeverLecture(TexteFormateur(FormatFichierBase_RS_ErreurChargementCommande_S, NomFichier()));
}

TRef<IResultat> TNetDatabaseFormatter::LireCommande(TRef<TCommandeModification>& ACommande)
{
  return LireCommandeFichier(ACommande, nullptr);
}

TRef<IResultat> TNetDatabaseFormatter::LireCommandeFichier(TRef<TCommandeModification>& ACommande,
                                                           TConstructeurSquelette* AConstructeur)
{
  ACommande = nullptr;
  const std::int64_t debut = FFlux->Position();
  const std::int64_t restant = FFlux->Restant();
  std::int64_t taille = -1;
  // Fewer than four bytes can't hold the size, so it stays at -1 and the command counts as
  // truncated. A size read in full but negative is an error and raises.
  if (!FCommandeTronquee && restant >= 4)
  {
    taille = ReadInteger();
    if (taille < 0) LeverLecture(TexteFormateur(FormatFichierBase_RS_ErreurChargementCommande_S, NomFichier()));
  }
  // A size of 100 with 60 bytes left is handled like a cut marker: an error is returned, not
  // raised, and the commands already read remain valid.
  if (FCommandeTronquee || taille < 0 || taille > FFlux->Restant())
  {
    // Left out; the next save or append drops it.
    FCommandeTronquee = false;
    // Records where the incomplete section begins, then moves to the end so that the next
    // CommandeSuivante answers false.
    FDebutCommandeTronquee = FDebutSection;
    FFlux->Seek(0, soEnd);
    return ErreurFormateur(TexteFormateur(FormatFichierBase_RS_CommandeTronquee_S, NomFichier()));
  }
  const std::int64_t corps = FFlux->Position();
  if (AConstructeur)
    AConstructeur->GererCommande(this, debut, corps - debut, taille);
  else
  {
    TObject* o = nullptr;
    try
    {
      o = ReadObject(FClasse->ClasseFormatCommandes(), TCommandeModification::ClasseStatique());
    }
    catch (const EResultat& E)
    {
      // A command that gives no reason: the section's own error.
      if (E.Resultat() || std::strlen(E.what()) != 0) throw;
      LeverLecture(TexteFormateur(FormatFichierBase_RS_ErreurChargementCommande_S, NomFichier()));
    }
    catch (const EInvalidCast&)
    {
      LeverLecture(TexteFormateur(FormatFichierBase_RS_ErreurChargementCommande_S, NomFichier()));
    }
    auto* c = dynamic_cast<TCommandeModification*>(o);
    if (!c)
    {
      // An object of another class has no owner yet, so it must be released before the error is
      // raised.
      if (o) LibererObjetLu(o);
      LeverLecture(TexteFormateur(FormatFichierBase_RS_ErreurChargementCommande_S, NomFichier()));
    }
    ACommande = TRef<TCommandeModification>::Adopter(c);
  }
  if (FFlux->Position() != corps + taille)
  {
    // Dropped before raising, so the caller isn't left holding a command whose size didn't match
    // its section.
    ACommande = nullptr;
    LeverLecture(TexteFormateur(FormatFichierBase_RS_ErreurChargementCommande_S, NomFichier()));
  }
  return {};
}

std::int32_t TNetDatabaseFormatter::LireInfosEnteteFormateur(TypeStrategieCertificatChiffrement AStrategie, TypeVersion& AVersion,
                                                             TRef<IGestionSecretChiffrementSymetrique>& AGestionSecret)
{
  AVersion = {};
  AGestionSecret = nullptr;
  // The whole header is read from the start of the stream whatever the current position, which is
  // put back below for success and for both failure statuses. On failure the two outputs stay
  // empty, because they are filled only after the reading succeeds.
  const std::int64_t position = FFlux->Position();
  std::int32_t statut = InfosEnteteLisible;
  try
  {
    FFlux->Seek(0, soBeginning);
    LireEnteteFichier(AStrategie, nullptr, true);
    AVersion = FVersionBase;
    AGestionSecret = FGestionSecret;
  }
  catch (const EExceptionBaseSAVPerimee&)
  {
    // This handler must stay ahead of the general one, which would otherwise report the case as a
    // plain invalid header.
    statut = InfosEnteteSAVPerime;
  }
  catch (const std::exception&)
  {
    // The status tells the caller the header is unreadable.
    statut = InfosEnteteInvalide;
  }
  FFlux->Seek(position, soBeginning);
  return statut;
}

// --- Skeletons

TSqueletteNetFichier* TNetDatabaseFormatter::ConstruireSquelette(IDecoupeurDonneesBrutes* ADecoupeur)
{
  const std::int64_t position = FFlux->Position();
  auto squelette = std::make_unique<TSqueletteNetFichier>();
  TConstructeurSquelette constructeur(*squelette, ADecoupeur);
  try
  {
    FFlux->Seek(0, soBeginning);
    LireEnteteFichier(SCC_CertificatActuel, &constructeur, false);
    // Moved forward only after a complete section. When the last command is truncated, the
    // position therefore stays at the end of the last complete one.
    constructeur.SetPositionSignature(FFlux->Position());
    TCustomNetDonnee* d;
    while (DonneeSuivante())
    {
      LireNetDonneeFichier(d, &constructeur);
      constructeur.SetPositionSignature(FFlux->Position());
    }
    TRef<TCommandeModification> c;
    while (CommandeSuivante())
    {
      // A last command cut short is no element.
      if (LireCommandeFichier(c, &constructeur)) break;
      constructeur.SetPositionSignature(FFlux->Position());
    }
  }
  catch (...)
  {
    FFlux->Seek(position, soBeginning);
    throw;
  }
  FFlux->Seek(position, soBeginning);
  // Ownership passes to the caller. If anything raises earlier, the partly built skeleton is freed
  // and the stream position restored.
  return squelette.release();
}

void TNetDatabaseFormatter::RecopierSquelette(TSqueletteNetFichier& ASquelette, IFormatter* ACible,
                                              const std::set<std::string>& AExclues, const TypeGenresElementSquelette& AGenres)
{
  // An empty set of kinds means every kind. The header fields are rewritten from the skeleton's
  // values, while the other elements are copied as raw bytes from this stream, which must still
  // hold the content the skeleton describes.
  const bool tous = AGenres.EstVide();
  auto inclus = [&](TypeGenreElementSquelette AGenre) { return tous || AGenres.Contient(AGenre); };
  const std::int64_t position = FFlux->Position();
  try
  {
    if (inclus(GES_EnteteNetFichier))
    {
      ACible->WriteWord(ASquelette.EnteteNetFichier.Signature);
      ACible->WriteByte(ASquelette.EnteteNetFichier.VersionFichier);
      ACible->WriteByte(ASquelette.EnteteNetFichier.SousVersionFichier);
      ACible->WriteInteger(static_cast<std::int32_t>(ASquelette.ProduitEcrivain));
      ACible->WriteInteger(static_cast<std::int32_t>(ASquelette.TypeLogicielEcrivain));
      ACible->WriteInteger(static_cast<std::int32_t>(ASquelette.PaysDistribution));
      ASquelette.VersionBase.Serialiser(ACible);
    }
    if (inclus(GES_EnteteNetBase) && ASquelette.GestionEnteteNetBase)
    {
      std::int32_t exclues = 0;
      for (std::int32_t i = 0; i < ASquelette.GetNombreElements(); ++i)
      {
        const TElementSquelette* e = ASquelette.GetElement(i);
        if (e->Genre() == GES_NetDonnee && AExclues.count(e->Nom())) ++exclues;
      }
      TypeEnteteNetBase entete = ASquelette.EnteteNetBase;
      // The count must match the sections really copied, or DonneeSuivante would refuse the
      // result: 12 tables with 2 excluded gives 10.
      entete.NombreNetDonnees = ASquelette.GetNombreElements({GES_NetDonnee}) - exclues;
      const auto octets = entete.EnOctets();
      ACible->WriteRaw(octets.data(), static_cast<std::int32_t>(octets.size()));
      const auto& canary = TGestionSecretChiffrementSymetrique::Canary();
      ACible->WriteRaw(canary.data(), static_cast<std::int32_t>(canary.size()));
      TBytes bloc;
      if (!ASquelette.GestionSecretChiffrement) throw EExceptionEcritureFichier(ErreurFormateur(TexteFormateur(ChiffreurBase_RS_ChiffreurNonAssigne)));
      // The secret block is built anew by the skeleton's management, not copied from the source,
      // so a skeleton without one can't produce this header.
      ASquelette.GestionSecretChiffrement->ConstruireBloc(bloc, TDateTime(0.0), SCC_CertificatActuel, 0);
      ACible->WriteBytes(bloc);
    }
    TStream* cible = ACible->GetStream();
    for (std::int32_t i = 0; i < ASquelette.GetNombreElements(); ++i)
    {
      const TElementSquelette* e = ASquelette.GetElement(i);
      if (!inclus(e->Genre())) continue;
      if (e->Genre() == GES_NetDonnee && AExclues.count(e->Nom())) continue;
      // Each element is found by its recorded offset, so the source position moves at every turn.
      // The target must be a separate stream. A copy shorter than the recorded size raises.
      FFlux->Seek(e->Debut(), soBeginning);
      if (cible->CopyFrom(*FFlux, e->Taille()) != e->Taille())
        throw EExceptionEcritureFichier(ErreurFormateur(TexteFormateur(FormatFichierBase_RS_TailleEcriteNonValide)));
    }
  }
  catch (...)
  {
    FFlux->Seek(position, soBeginning);
    throw;
  }
  FFlux->Seek(position, soBeginning);
}

// --- Writing

template <class F>
void TNetDatabaseFormatter::EcrireSection(F&& ACorps)
{
  // The size isn't known in advance, so a zero is written first and replaced after the body.
  // Starting at 100 with a 50-byte body, the end is 154 and the size 154 - 100 - 4 = 50. The
  // stream must therefore allow seeking back.
  const std::int64_t debut = FFlux->Position();
  WriteInteger(0);
  auto corriger = [&] {
    const std::int64_t fin = FFlux->Position();
    const std::int64_t taille = fin - debut - 4;
    // The size field is a signed 32-bit integer, so a larger body raises instead of being stored
    // with a wrapped value.
    if (FFlux->Seek(debut, soBeginning) != debut || taille > INT32_MAX)
      throw EExceptionEcritureFichier(ErreurFormateur(TexteFormateur(FormatFichierBase_RS_TailleEcriteNonValide)));
    WriteInteger(static_cast<std::int32_t>(taille));
    FFlux->Seek(fin, soBeginning);
  };
  try
  {
    ACorps();
  }
  catch (...)
  {
    // The section stays complete and correctly sized whatever its body did.
    corriger();
    throw;
  }
  corriger();
}

void TNetDatabaseFormatter::EcrireEntete(TypeStrategieCertificatChiffrement AStrategie, TDateTime ADateLimite)
{
  IBaseFichierNet* base = FFichier ? FFichier->GetBase() : nullptr;
  WriteWord(FClasse->Signature());
  WriteByte(VersionFichierBase);
  WriteByte(SousVersionFichierBase);
  TypeProduitKovalin produit = PKV_NONASSIGNE;
  TypeGenreApplicationKovalin genre = GAI_Indefini;
  TypePaysDistribution pays = FRANCE;
  TypeVersion version;
  // A copy meant for a client is marked three ways: its software kind becomes GAI_Client, its
  // identifier is left empty, and bit 1 is set in the options of the secret block.
  const bool copieClient = base && base->EtatPresent(EtatBaseCopieClient);
  if (base) base->InfosEcrivain(produit, genre, pays, version);
  if (copieClient) genre = GAI_Client;
  Write(&produit, 0, TypeInfo<TypeProduitKovalin>());
  Write(&genre, 0, TypeInfo<TypeGenreApplicationKovalin>());
  Write(&pays, 0, TypeInfo<TypePaysDistribution>());
  version.Serialiser(this);

  TypeEnteteNetBase entete;
  // Announces every followed table, so EcrireNetDonnee must then be called once for each of them;
  // a reader refuses the file otherwise.
  entete.NombreNetDonnees = FFichier ? static_cast<std::int32_t>(FFichier->NetDonneesSuivies().size()) : 0;
  entete.Flags = base ? base->FlagsBase() : 0;
  entete.DefinirIdentifiant(copieClient || !base ? std::string() : base->IdentifiantBase());
  const auto octets = entete.EnOctets();
  WriteRaw(octets.data(), static_cast<std::int32_t>(octets.size()));
  const auto& canary = TGestionSecretChiffrementSymetrique::Canary();
  WriteRaw(canary.data(), static_cast<std::int32_t>(canary.size()));

  // Two independent bits: 1 for a client copy, 2 for a secret without time limit, hence 3 for
  // both. In the unlimited case the base's own check runs before the block is built, so it can
  // still stop the writing by raising.
  std::uint32_t options = copieClient ? 1 : 0;
  if (ADateLimite.Valeur == DateSansLimiteSecret)
  {
    options |= 2;
    if (base) base->VerifierEcritureBaseClient();
  }
  TRef<IGestionSecretChiffrementSymetrique> gestion = base ? base->GestionSecret() : nullptr;
  // The secret management comes from the base, so a header can't be completed without one.
  if (!gestion) throw EExceptionEcritureFichier(ErreurFormateur(TexteFormateur(ChiffreurBase_RS_ChiffreurNonAssigne)));
  TBytes bloc;
  gestion->ConstruireBloc(bloc, ADateLimite, AStrategie, options);
  WriteBytes(bloc);

  // The section is written even without a file, with an empty body, because the reader requires
  // its marker.
  WriteString(kMarqueParametres);
  EcrireSection([&] {
    if (FFichier) FFichier->EcrireParametres(this);
  });
}

TRef<IResultat> TNetDatabaseFormatter::EcrireNetDonnee(TCustomNetDonnee* ADonnee)
{
  WriteString(kMarqueDonnee);
  WriteString(ADonnee->Nom());
  WriteString(ADonnee->ClassName());
  TRef<IResultat> resultat;
  EcrireSection([&] {
    try
    {
      ADonnee->Serialiser(this, TFSTout::Classe());
    }
    catch (const EExceptionSerializationNetDonnee& E)
    {
      // Caught inside the section body, so the error becomes the returned result and the size
      // covers what was written up to then. Other exceptions leave through EcrireSection, which
      // fixes the size before passing them on.
      resultat = E.Resultat();
    }
  });
  return resultat;
}

void TNetDatabaseFormatter::EcrireCommande(TCommandeModification* ACommande)
{
  try
  {
    // Commands are always appended, wherever the stream stood, and afterwards it stands at the new
    // end.
    FFlux->Seek(0, soEnd);
    WriteString(kMarqueCommande);
    EcrireSection([&] { WriteObject(ACommande, FClasse->ClasseFormatCommandes()); });
  }
  catch (const std::exception& E)
  {
    // Callers see one exception type for a failed append; only the text of the original error is
    // kept.
    throw EExceptionEcritureCommande(ErreurFormateur(E.what()));
  }
}
