/*
 * Turns stored enciphered bytes back into in-memory values. Both conversions share one path: the
 * bytes pass through unchanged unless the cipher holder asks for re-enciphering, in which case
 * they are deciphered and enciphered again, and the result may then be test-read. The plain text
 * exists only inside that path.
 */
#include "framework/database/net/NetChaineChiffree.h"

#include "framework/core/Exceptions.h"
#include "framework/core/OptionsKovalin.h"

namespace
{
TRef<IChiffreur> Chiffreur(IChiffreurBase* ABase, std::int32_t AGenre, std::int32_t AIndex)
{
  TRef<IChiffreur> c = ABase ? ABase->GetChiffreur(AGenre, AIndex) : TRef<IChiffreur>();
  if (!c) throw Exception(ChiffreurBase_RS_ChiffreurNonAssigne);
  return c;
}

// Under the diagnostic option, a value that its write cipher cannot read fails at once.
template <class T>
void Verifier(const T& AValeur, IChiffreurBase* ABase, std::int32_t AIndex)
{
  if (OptionsLibrairies.netbase.VerifierDechiffrementALaLecture && !AValeur.FValeurChiffree.empty())
    (void)AValeur.Valeur(Chiffreur(ABase, 1, AIndex).get());
}

// Read cipher of AIndexAvant, write cipher of AIndex.
template <class T>
T Rechiffrer(const TBytes& AOctets, IChiffreurBase* ABase, std::int32_t AIndexAvant, std::int32_t AIndex)
{
  // Without a holder, outside a re-enciphering or for an empty value, the bytes are wrapped as
  // stored and no cipher is requested.
  if (!ABase || !ABase->NecessiteRechiffrement() || AOctets.empty()) return T::CreateValChiffree(AOctets);
  TRef<IChiffreur> lecture = ABase->GetChiffreur(0, AIndexAvant);
  // With no read cipher (genre 0) at the old index, the write cipher of that index is tried, and
  // its absence raises.
  if (!lecture) lecture = Chiffreur(ABase, 1, AIndexAvant);
  const std::string clair = T::CreateValChiffree(AOctets).Valeur(lecture.get());
  return T::Create(clair, Chiffreur(ABase, 1, AIndex).get());
}
}  // namespace

TypeChaineChiffree TypeNetChaineChiffree::EnChaineChiffree(IChiffreurBase* AChiffreurBase) const
{
  TypeChaineChiffree r = Rechiffrer<TypeChaineChiffree>(FValeurChiffree, AChiffreurBase, 0, 0);
  Verifier(r, AChiffreurBase, 0);
  return r;
}

TypeChaineChiffreeSensible TypeNetChaineChiffreeSensible::EnChaineChiffreeSensible(IChiffreurBase* AChiffreurBase,
                                                                                 TypeSensibiliteDonnees ASensibiliteAvant) const
{
  // The old sensitivity picks the read index; the result goes to write index 1.
  TypeChaineChiffreeSensible r =
      Rechiffrer<TypeChaineChiffreeSensible>(FValeurChiffree, AChiffreurBase, static_cast<std::int32_t>(ASensibiliteAvant), 1);
  Verifier(r, AChiffreurBase, 1);
  return r;
}
