/*
 * Chooses the reader for a base file from the first two bytes of its stream, and reads a header's
 * details without loading the base. Both the open-file route and the path route end in
 * ClassePourFormateur, which asks the registered readers in turn; InfosFormateur then has the
 * chosen class read the header. The stream position is put back after each of these reads, so the
 * caller's own reading is not disturbed.
 */
#include "framework/database/net/ListeNetFormatterClass.h"

#include <filesystem>

#include "framework/core/OctetsLE.h"
#include "framework/database/net/FichierNetBase.h"
#include "framework/database/net/FichierReseau.h"

KV_CLASSE_IMPL(TListeNetFormatterClass)
KV_CLASSE_IMPL(TListeNetFormatterClassFixe)

namespace
{
// Puts the stream back where it was on every path out.
struct TPositionGardee
{
  TStream* Flux;
  std::int64_t Position;
  // A null stream gives a guard that does nothing; otherwise the stream must outlive the guard,
  // which does not own it.
  explicit TPositionGardee(TStream* AFlux) : Flux(AFlux), Position(AFlux ? AFlux->Position() : 0) {}
  ~TPositionGardee()
  {
    if (Flux) Flux->SetPosition(Position);
  }
  TPositionGardee(const TPositionGardee&) = delete;
  TPositionGardee& operator=(const TPositionGardee&) = delete;
};

}  // namespace

TNetFormatterClass TListeNetFormatterClass::ClassePourFichier(IFichierNetBase* AFichier)
{
  TFichierReseau* reseau = AFichier ? AFichier->GetFichierReseau() : nullptr;
  if (!reseau) return nullptr;
  return ClassePourFormateur(reseau->Formateur(), AFichier->GetExtension());
}

TNetFormatterClass TListeNetFormatterClass::ClassePourFormateur(IFormatter* AFormateur, const std::string& ANom)
{
  std::uint16_t signature = 0;
  TStream* flux = AFormateur ? AFormateur->GetStream() : nullptr;
  // With no stream or fewer than 2 bytes the signature stays 0 and the readers are still asked, so
  // one may decide on the name alone. Bytes 34 12 (hexadecimal) give the signature 0x1234.
  if (flux && flux->GetSize() >= 2)
  {
    TPositionGardee garde(flux);
    flux->SetPosition(0);
    std::uint8_t octets[2];
    flux->ReadBuffer(octets, 2);
    signature = LireU16LE(octets);
  }
  // List order is priority: when two readers would accept the same signature, the earlier one
  // wins. Null entries are skipped.
  for (TNetFormatterClass c : FClassesLecture)
    if (c && c->ReconnaitSignature(signature, ANom, AFormateur)) return c;
  return nullptr;
}

std::int32_t TListeNetFormatterClass::InfosFichier(TypeStrategieCertificatChiffrement AStrategie, const std::string& AChemin,
                                                   TNetFormatterClass& AClasse, TypeVersion& AVersion,
                                                   TypeProduitKovalin& AProduitAttendu,
                                                   TRef<IGestionSecretChiffrementSymetrique>& AGestionSecret)
{
  // The outputs are reset before the first return, so an absent file never leaves the caller with
  // values from an earlier call.
  AClasse = nullptr;
  AVersion = TypeVersion();
  AProduitAttendu = PKV_NONASSIGNE;
  AGestionSecret = nullptr;
  // Passing an error code keeps exists from throwing on a system error; it then answers false, and
  // the path is reported as absent.
  std::error_code erreur;
  if (!std::filesystem::exists(AChemin, erreur)) return InfosEnteteFichierAbsent;
  try
  {
    // Closed when it goes out of scope, whatever happens.
    TPossede<TFichierReseau> fichier(Nouveau<TFichierReseau>(AChemin, GOF_LectureSeule, false, false, false));
    return InfosFormateur(AStrategie, fichier->Formateur(), std::filesystem::path(AChemin).extension().string(), AClasse,
                          AVersion, AProduitAttendu, AGestionSecret);
  }
  catch (...)
  {
    // Held exclusively, unreadable, or gone since: the caller learns it from the status.
    return InfosEnteteIllisible;
  }
}

std::int32_t TListeNetFormatterClass::InfosFormateur(TypeStrategieCertificatChiffrement AStrategie, IFormatter* AFormateur,
                                                     const std::string& ANom, TNetFormatterClass& AClasse,
                                                     TypeVersion& AVersion, TypeProduitKovalin& AProduitAttendu,
                                                     TRef<IGestionSecretChiffrementSymetrique>& AGestionSecret)
{
  AClasse = ClassePourFormateur(AFormateur, ANom);
  AVersion = TypeVersion();
  AProduitAttendu = PKV_NONASSIGNE;
  AGestionSecret = nullptr;
  if (!AClasse) return InfosEnteteInvalide;
  TPositionGardee garde(AFormateur->GetStream());
  std::int32_t statut = AClasse->LireInfosEntete(AFormateur, FSource, AStrategie, AVersion, AProduitAttendu, AGestionSecret);
  // A version such as 0.9 turns a readable header into an invalid one, while AClasse and the other
  // outputs keep what was read. Other statuses pass through unchanged.
  if (statut == InfosEnteteLisible && (AVersion.Numeros.empty() || AVersion.Numeros[0] == 0)) statut = InfosEnteteInvalide;
  return statut;
}
