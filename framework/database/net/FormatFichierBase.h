// The layout of a base file and the formatters that read and write it.
//
// Layout (little-endian), as written by this program (header 1.6):
//   Word signature of the format | Byte 1 | Byte 6
//   Int32 writer product | Int32 writer software type | Int32 distribution country
//   version (Int32 n, n UInt32) | 48-byte base header | 16-byte canary
//   secret block (Int32 count + bytes)
//   "PARAM" Int32 size, the file's own parameters
//   per persisted netdonnee: "DATA" name class Int32 size, the netdonnee (TFSTout)
//   per command appended since the save: "CMD" Int32 size, the command
// Strings are an Int32 byte count and UTF-8 bytes; a size counts the bytes after it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/application/GenreApplication.h"
#include "framework/application/Version.h"
#include "framework/core/BinaryFormatter.h"
#include "framework/core/ProduitKovalin.h"
#include "framework/core/Resultat.h"
#include "framework/core/TypeDateTime.h"
#include "framework/database/net/I_ChiffreurBase.h"

class TCustomNetDonnee;
class TCommandeModification;
class IFichierNetBase;
class TNetFormatter;
class TNetFormatterClasse;
class TSqueletteNetFichier;
class TConstructeurSquelette;
class IDecoupeurDonneesBrutes;

KV_RESOURCESTRING(FormatFichierBase_RS_SignatureInconnue, "Erreur lecture Entete Signature inconnue")
KV_RESOURCESTRING(FormatFichierBase_RS_VersionNonRaisonnable, "Erreur lecture Entete version non raisonnable")
KV_RESOURCESTRING(FormatFichierBase_RS_CanaryNonVerifie, "Canary bloc chiffrement non vérifié")
KV_RESOURCESTRING(FormatFichierBase_RS_SignatureParametres, "Signature parametres incorrecte")
KV_RESOURCESTRING(FormatFichierBase_RS_TailleLueEcrite, "Problème taille lue et écrite")
KV_RESOURCESTRING(FormatFichierBase_RS_NombreTables, "Nombre de tables lues inférieur au nombre de tables écrites")
KV_RESOURCESTRING(FormatFichierBase_RS_NetDonneeInconnue_S,
                  "La netdonnee %s est écrite dans le fichier mais n'est plus connue (peut-être normal)")
KV_RESOURCESTRING(FormatFichierBase_RS_DifferenceTaille_S, "Différence de taille écrite et lue de la netdonnee %s")
KV_RESOURCESTRING(FormatFichierBase_RS_ErreurChargementCommande_S, "LireCommande %s : Erreur chargement")
KV_RESOURCESTRING(FormatFichierBase_RS_TailleEcriteNonValide, "Taille écrite non valide")
// A last "CMD" section that runs past the end of the file (a crash while appending).
KV_RESOURCESTRING(FormatFichierBase_RS_CommandeTronquee_S, "LireCommande %s : dernière commande tronquée ignorée")

inline constexpr std::uint8_t VersionFichierBase = 1;
inline constexpr std::uint8_t SousVersionFichierBase = 6;
inline constexpr std::int32_t TailleEnteteNetBase = 48;
inline constexpr std::int32_t TailleIdentifiantBase = 40;
// Characters of the identifier kept (a GUID in braces).
inline constexpr std::int32_t LongueurMaxIdentifiantBase = 38;

// Bits of the base header's flag set.
inline constexpr std::uint32_t FlagEnteteBaseClient0 = 0x1;
inline constexpr std::uint32_t FlagEnteteBaseClient1 = 0x2;

// Status of a header inspection.
inline constexpr std::int32_t InfosEnteteLisible = 1;
inline constexpr std::int32_t InfosEnteteInvalide = -1;
inline constexpr std::int32_t InfosEnteteIllisible = -2;
inline constexpr std::int32_t InfosEnteteFichierAbsent = -3;
inline constexpr std::int32_t InfosEnteteSAVPerime = -5;

struct TypeEnteteNetFichier
{
  std::uint16_t Signature = 0;
  std::uint8_t VersionFichier = VersionFichierBase;
  std::uint8_t SousVersionFichier = SousVersionFichierBase;
};

// Written and read as one 48-byte raw block.
struct TypeEnteteNetBase
{
  std::int32_t NombreNetDonnees = 0;
  std::uint32_t Flags = 0;
  // Length byte, then up to 39 one-byte characters (Windows-1252), zero after the text.
  std::array<std::uint8_t, TailleIdentifiantBase> IdentifiantBase{};

  // The identifier as UTF-8: at most 38 characters, never past the field.
  std::string Identifiant() const;
  // Cut to 38 characters; the bytes after the text are zero.
  void DefinirIdentifiant(std::string_view AIdentifiant);

  std::array<std::uint8_t, TailleEnteteNetBase> EnOctets() const;
  static TypeEnteteNetBase DepuisOctets(const std::uint8_t* AOctets);
};

// A short string of the headers: a length byte, then characters in Windows-1252, read
// from a raw block of ATailleBloc bytes; never past the block.
std::string LireChaineCourte(const std::uint8_t* ABloc, std::size_t ATailleBloc);

// The name translation of a format; the identity in this program.
class INetTranslateurNomNetDonnee : public virtual IInterface
{
public:
  KV_INTERFACE("{AB69B256-2F5A-4B71-80F4-A321DA8A1CF4}")
  virtual std::string TraduireNomNetDonnee(const std::string& ANom) = 0;
};

class INetFormatter : public virtual IBinaryFormatter
{
public:
  KV_INTERFACE("{C7CE68D5-9BC1-43B9-AD49-890A4CF81D71}")
  // The headers and the "PARAM" section into the file's base.
  virtual TRef<IResultat> LireEntete(TypeStrategieCertificatChiffrement AStrategie) = 0;
  // True when a "DATA" section follows; its marker is then consumed.
  virtual bool DonneeSuivante() = 0;
  virtual TRef<IResultat> LireNetDonnee(TCustomNetDonnee*& ADonnee) = 0;
  virtual bool CommandeSuivante() = 0;
  // ACommande: owned by the caller (a counted object, one reference handed over).
  virtual TRef<IResultat> LireCommande(TRef<TCommandeModification>& ACommande) = 0;
  virtual void EcrireEntete(TypeStrategieCertificatChiffrement AStrategie, TDateTime ADateLimite) = 0;
  virtual TRef<IResultat> EcrireNetDonnee(TCustomNetDonnee* ADonnee) = 0;
  virtual void EcrireCommande(TCommandeModification* ACommande) = 0;
};

// What a base file's formatter is asked by the base-file machinery around it: reading
// into a skeleton instead of a base, and copying a file from its skeleton.
class INetFormatterMonoFichier : public virtual IInterface
{
public:
  KV_INTERFACE("{5E2B9C47-0D8A-4F31-B6E4-7A19C3D05F82}")
  virtual TRef<IResultat> LireEnteteFichier(TypeStrategieCertificatChiffrement AStrategie,
                                            TConstructeurSquelette* AConstructeur, bool AEnteteSeule) = 0;
  virtual TRef<IResultat> LireNetDonneeFichier(TCustomNetDonnee*& ADonnee, TConstructeurSquelette* AConstructeur) = 0;
  virtual TRef<IResultat> LireCommandeFichier(TRef<TCommandeModification>& ACommande,
                                              TConstructeurSquelette* AConstructeur) = 0;
  // The caller owns the skeleton.
  virtual TSqueletteNetFichier* ConstruireSquelette(IDecoupeurDonneesBrutes* ADecoupeur) = 0;
};

// The class-level operations of a formatter class (C++ has no class references: each
// format has one constant object of this kind, the "class").
class TNetFormatterClasse
{
public:
  virtual ~TNetFormatterClasse() = default;
  virtual const char* Nom() const = 0;
  virtual const TEncoding* Encodage() const;
  virtual bool ReconnaitSignature(std::uint16_t ASignature, const std::string& ANom, IFormatter* AFormateur) const;
  // AFormateur: positioned anywhere; its position is put back. 1, -1 or -5.
  virtual std::int32_t LireInfosEntete(IFormatter* AFormateur, TRef<IInterface> ASource,
                                       TypeStrategieCertificatChiffrement AStrategie, TypeVersion& AVersion,
                                       TypeProduitKovalin& AProduitAttendu,
                                       TRef<IGestionSecretChiffrementSymetrique>& AGestionSecret) const;
  // The file's own writing format, kept as is by the copies.
  virtual bool FormatParticulier() const { return false; }
  // Base-file formats.
  virtual std::uint16_t Signature() const { return 0; }
  virtual TypeProduitKovalin ProduitAttendu() const { return PKV_NONASSIGNE; }
  virtual bool GestionEnteteNetBase() const { return false; }
  virtual TypeClasseFormatSerialisation ClasseFormatCommandes() const;

  // A formatter of this class over the open network file of AFichier (the stream stays
  // the file's). Formatters do not count references: the caller owns it.
  virtual TNetFormatter* CreerSurFichier(IFichierNetBase* AFichier, TRef<IInterface> ASource) const = 0;
  // A formatter of this class over the stream of AFormateur; the caller owns it.
  virtual TNetFormatter* CreerSurFormateur(IFormatter* AFormateur, TRef<IInterface> ASource) const = 0;
};
using TNetFormatterClass = const TNetFormatterClasse*;

class IListeNetFormatterClass : public virtual IInterface
{
public:
  KV_INTERFACE("{2010B855-F1C3-4C45-8AEF-4FFC27F847D0}")
  virtual TNetFormatterClass ClasseEcriture() = 0;
  // nullptr when no reader class recognises the file.
  virtual TNetFormatterClass ClassePourFichier(IFichierNetBase* AFichier) = 0;
  virtual TNetFormatterClass ClassePourFormateur(IFormatter* AFormateur, const std::string& ANom) = 0;
  // Status 1, -1, -2, -3 or -5.
  virtual std::int32_t InfosFichier(TypeStrategieCertificatChiffrement AStrategie, const std::string& AChemin,
                                    TNetFormatterClass& AClasse, TypeVersion& AVersion,
                                    TypeProduitKovalin& AProduitAttendu,
                                    TRef<IGestionSecretChiffrementSymetrique>& AGestionSecret) = 0;
  virtual std::int32_t InfosFormateur(TypeStrategieCertificatChiffrement AStrategie, IFormatter* AFormateur,
                                      const std::string& ANom, TNetFormatterClass& AClasse, TypeVersion& AVersion,
                                      TypeProduitKovalin& AProduitAttendu,
                                      TRef<IGestionSecretChiffrementSymetrique>& AGestionSecret) = 0;
  // Handed to every formatter the list creates (the secret managers ask it for the
  // asymmetric service, IGestionChiffrementAsymSecretChiffrementSymetrique).
  virtual TRef<IInterface> Source() = 0;
};
