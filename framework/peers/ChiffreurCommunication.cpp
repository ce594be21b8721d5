#include "framework/peers/ChiffreurCommunication.h"

#include <mutex>
#include <string_view>

#include "framework/transport/Chiffrement.h"
#include "framework/transport/I_Chiffreur.h"

namespace
{
constexpr std::string_view CLE_DEFAUT = "Kovalin/canal/cle-par-defaut/v1";

std::mutex& Verrou()
{
  static std::mutex m;
  return m;
}
TBytes& Cle()
{
  static TBytes c(CLE_DEFAUT.begin(), CLE_DEFAUT.end());
  return c;
}
}  // namespace

TRef<IChiffreur> ChiffreurCanal(const TBytes& ACle)
{
  if (ACle.empty()) return nullptr;
  return InitialiserChiffreurDepuisSecret(ACle);
}

TRef<IChiffreur> ChiffreurCanalParDefaut()
{
  // One cipher per thread and key: every intermediary of a thread shares it (its
  // references are counted without atomics, so never across threads).
  thread_local TBytes cle;
  thread_local TRef<IChiffreur> chiffreur;
  TBytes actuelle = CleCanalParDefaut();
  if (!chiffreur || actuelle != cle)
  {
    chiffreur = ChiffreurCanal(actuelle);
    cle = std::move(actuelle);
  }
  return chiffreur;
}

TBytes CleCanalParDefaut()
{
  std::lock_guard l(Verrou());
  return Cle();
}

void SetCleCanalParDefaut(const TBytes& ACle)
{
  std::lock_guard l(Verrou());
  Cle() = ACle.empty() ? TBytes(CLE_DEFAUT.begin(), CLE_DEFAUT.end()) : ACle;
}
