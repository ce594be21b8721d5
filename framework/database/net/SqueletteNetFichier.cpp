/*
 * Builds an outline of a net file: a list of named elements with their genre, start and size.
 * TConstructeurSquelette is told of each part as it is met, records it and seeks past its body, so
 * the stream must stand at the start of that body on each call. With a splitter, an element also
 * reads its own bytes and has them cut up, then puts the stream back where it was, which the
 * relative seek that follows depends on.
 */
#include "framework/database/net/SqueletteNetFichier.h"

#include "framework/core/Formatter.h"

TElementSquelette::TElementSquelette(std::string ANom, TypeGenreElementSquelette AGenre, std::int64_t ADebut, std::int64_t ATaille,
                                     TStream* AFlux, IDecoupeurDonneesBrutes* ADecoupeur)
    : FDebut(ADebut), FTaille(ATaille), FNom(std::move(ANom)), FGenre(AGenre), FDecoupeurDonneesBrutes(ADecoupeur)
{
  // Without a splitter or a stream the element keeps only its name, genre, start and size, and
  // nothing is read.
  if (!ADecoupeur || !AFlux) return;
  const std::int64_t position = AFlux->Position();
  TBytes octets;
  try
  {
    AFlux->Seek(ADebut, soBeginning);
    AFlux->LireOctets(octets, ATaille);
  }
  catch (...)
  {
    // The position is restored on failure as well, so the caller finds its stream where it left
    // it.
    AFlux->Seek(position, soBeginning);
    throw;
  }
  AFlux->Seek(position, soBeginning);
  // FNom is used from here on because ANom was moved into it and no longer holds the name.
  FModeDecoupage = ADecoupeur->ModeDecoupage(AGenre, FNom);
  FInfosDonneesBrute = ADecoupeur->Decouper(AGenre, FNom, ADebut, octets);
  if (FModeDecoupage == MD_FonctionInfosClient) ADecoupeur->CompleterInfos(AGenre, FNom, FInfosDonneesBrute);
}

std::int32_t TSqueletteNetFichier::GetNombreElements(const TypeGenresElementSquelette& AGenres) const
{
  // An empty set of genres means no filter, not no element.
  if (AGenres.EstVide()) return static_cast<std::int32_t>(FElementsSquelette.size());
  std::int32_t n = 0;
  for (const auto& e : FElementsSquelette)
    if (AGenres.Contient(e->Genre())) ++n;
  return n;
}

TConstructeurSquelette::TConstructeurSquelette(TSqueletteNetFichier& ASquelette, IDecoupeurDonneesBrutes* ADecoupeur)
    : FSquelette(ASquelette), FDecoupeurDonneesBrutes(ADecoupeur)
{
  if (ADecoupeur) FSquelette.TailleEmpreinte = ADecoupeur->TailleEmpreinte();
}

void TConstructeurSquelette::GererEnteteFichier(const TypeEnteteNetFichier& AEnteteFichier, bool AGestionEnteteNetBase,
                                                const TypeEnteteNetBase& AEnteteNetBase,
                                                TRef<IGestionSecretChiffrementSymetrique> AGestionSecret,
                                                TypeProduitKovalin AProduitEcrivain,
                                                TypeGenreApplicationKovalin ATypeLogicielEcrivain,
                                                TypePaysDistribution APaysDistribution, const TypeVersion& AVersionBase)
{
  FSquelette.EnteteNetFichier = AEnteteFichier;
  FSquelette.GestionEnteteNetBase = AGestionEnteteNetBase;
  FSquelette.EnteteNetBase = AEnteteNetBase;
  FSquelette.GestionSecretChiffrement = std::move(AGestionSecret);
  FSquelette.ProduitEcrivain = AProduitEcrivain;
  FSquelette.TypeLogicielEcrivain = ATypeLogicielEcrivain;
  FSquelette.PaysDistribution = APaysDistribution;
  FSquelette.VersionBase = AVersionBase;
}

void TConstructeurSquelette::GererParametresBase(IFormatter* AFormateur, std::int64_t ADebut, std::int64_t ATailleEntete,
                                                 std::int64_t ATaille)
{
  // The element spans header and body, but the stream already stands after the header: with ADebut
  // 100, a header of 12 and a body of 50, it covers 100 to 162 and the seek below advances by 50
  // only.
  FSquelette.AjouterElement(std::make_unique<TElementSquelette>("PARAMETRES", GES_ParametresBase, ADebut, ATailleEntete + ATaille,
                                                                AFormateur->GetStream(), FDecoupeurDonneesBrutes.get()));
  AFormateur->GetStream()->Seek(ATaille, soCurrent);
}

void TConstructeurSquelette::GererNetDonnee(IFormatter* AFormateur, const std::string& ANomDonnee, std::int64_t APositionEntete,
                                            std::int64_t ATailleEntete, std::int64_t ATailleNetDonnee)
{
  // The element starts at FPositionSignature, ahead of the header. With that position at 200, the
  // header at 264, a header of 16 and a body of 100, the size is 64 + 16 + 100 = 180, up to 380.
  FSquelette.AjouterElement(std::make_unique<TElementSquelette>(
      ANomDonnee, GES_NetDonnee, FPositionSignature, (APositionEntete - FPositionSignature) + ATailleEntete + ATailleNetDonnee,
      AFormateur->GetStream(), FDecoupeurDonneesBrutes.get()));
  AFormateur->GetStream()->Seek(ATailleNetDonnee, soCurrent);
}

void TConstructeurSquelette::GererCommande(IFormatter* AFormateur, std::int64_t APositionEntete, std::int64_t ATailleEntete,
                                           std::int64_t ATailleCommande)
{
  // All commands share one element: the first creates it, the others lengthen it. Each size is
  // counted from FPositionSignature, which must therefore have moved to the new command's start: a
  // command from 500 to 560 gives 60, and the next, from 560 to 640, adds 80 for a total of 140.
  if (!FElementCommandes)
  {
    // No stream or splitter is passed, since the element is still growing and only the first
    // command could be cut up now.
    auto e = std::make_unique<TElementSquelette>("COMMANDES", GES_Commandes, FPositionSignature,
                                                 (APositionEntete - FPositionSignature) + ATailleEntete + ATailleCommande, nullptr,
                                                 nullptr);
    // A borrowed pointer, taken before ownership passes to the skeleton; it is valid as long as
    // the skeleton keeps the element.
    FElementCommandes = e.get();
    FSquelette.AjouterElement(std::move(e));
  }
  else
    FElementCommandes->AjouterTaille(APositionEntete + ATailleEntete + ATailleCommande - FPositionSignature);
  AFormateur->GetStream()->Seek(ATailleCommande, soCurrent);
}
