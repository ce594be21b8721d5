/*
 * Turns itineraries and channel names into what a service needs to know of a remote party. For
 * channel keys, an itinerary is searched for the endpoint at the near end of a crossing, and the
 * key, empty to switch ciphering off, is sent with that endpoint as carrier. The Try forms report
 * a missing carrier as false, and their counterparts raise instead. Separately, the name of the
 * last channel hop is parsed as JSON for an address or a local process, and a registered reader
 * interprets identity documents.
 */
#include "framework/peers/UtilitaireInterlocuteursDistants.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "framework/application/I_InformationApplication.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/peers/Interlocuteur.h"
#include "framework/transport/Chiffrement.h"

// Skips the leading endpoint hops, then accepts only the first channel hop it meets. With endpoint
// E, channel hops a and b, then endpoint F, k stops at 1 and F is returned; without F, k + 2
// equals the size 3 and the owner is returned.
std::optional<TGUID> InterlocuteurApresPremierCanal(const TypeInfoItineraire& I, const TGUID& AProprietaire)
{
  if (I.size() < 2) return std::nullopt;
  std::size_t k = 0;
  while (k < I.size() && I[k].EstInterlocuteur) ++k;
  // A single channel hop is not a crossing, and the search does not go on to a later pair. The
  // bound is tested first so that I[k + 1] exists.
  if (k + 1 >= I.size() || I[k + 1].EstInterlocuteur) return std::nullopt;
  if (k + 2 == I.size()) return AProprietaire;
  if (!I[k + 2].EstInterlocuteur) return std::nullopt;
  return I[k + 2].IDInterlocuteur;
}

// The endpoint holding the near end of the last channel crossing.
std::optional<TGUID> InterlocuteurAvantDernierCanal(const TypeInfoItineraire& I, const TGUID& AProprietaire)
{
  // The test precedes the decrement, so k runs from size - 1 down to 1 and I[k - 1] stays in
  // range; zero or one hop skips the loop. Unlike the forward search, this one passes over a
  // single channel hop and keeps looking.
  for (std::size_t k = I.size(); k-- > 1;)
  {
    if (I[k].EstInterlocuteur || I[k - 1].EstInterlocuteur) continue;
    if (k + 1 == I.size()) return AProprietaire;
    if (!I[k + 1].EstInterlocuteur) return std::nullopt;
    return I[k + 1].IDInterlocuteur;
  }
  return std::nullopt;
}

namespace
{
// The itinerary starts at the caller, so the first crossing is the one nearest to it. False means
// that nothing was sent: no serving endpoint, a null source or no carrier.
bool EnvoyerCleAppelant(const TContexteAppel& AAppel, const TBytes& ACle)
{
  IInterlocuteur* A = AAppel.Interlocuteur;
  if (!A || AAppel.IdSource.EstNul()) return false;
  const TGUID moi = A->GetIdentifiant();
  const TGUID& appelant = AAppel.IdSource;
  const std::optional<TGUID> porteur = InterlocuteurApresPremierCanal(A->GetItineraire(appelant), moi);
  if (!porteur) return false;
  A->EnvoyerCleCanal(moi, appelant, *porteur, ACle);
  return true;
}

// Same sending towards the origin, but through the last crossing of the itinerary. A must not be
// null, as it is used at once.
bool EnvoyerCleOrigine(IInterlocuteur* A, const TBytes& ACle)
{
  const TGUID moi = A->GetIdentifiant();
  const TGUID origine = A->GetIdInterlocuteurOrig();
  const std::optional<TGUID> porteur = InterlocuteurAvantDernierCanal(A->GetItineraire(origine), moi);
  if (!porteur) return false;
  A->EnvoyerCleCanal(moi, origine, *porteur, ACle);
  return true;
}

[[noreturn]] void LeverIntrouvable()
{
  throw Exception(LoadResString(UtilitaireInterlocuteursDistants_RS_IntermediaireIntrouvable));
}
}  // namespace

bool TryActiverChiffrementCanalAppelant(const TContexteAppel& AAppel, TBytes& ACle)
{
  TBytes cle = TableauAleatoire(10);
  // ACle is replaced only once the key has been sent, so after a failure the caller still holds
  // its former key.
  if (!EnvoyerCleAppelant(AAppel, cle)) return false;
  ACle = std::move(cle);
  return true;
}

void ActiverChiffrementCanalAppelant(const TContexteAppel& AAppel, TBytes& ACle)
{
  if (!TryActiverChiffrementCanalAppelant(AAppel, ACle)) LeverIntrouvable();
}

bool TryDesactiverChiffrementCanalAppelant(const TContexteAppel& AAppel) { return EnvoyerCleAppelant(AAppel, {}); }

void DesactiverChiffrementCanalAppelant(const TContexteAppel& AAppel)
{
  if (!TryDesactiverChiffrementCanalAppelant(AAppel)) LeverIntrouvable();
}

bool TryActiverChiffrementCanalOrigine(IInterlocuteur* AInterlocuteur, const TBytes& ACle)
{
  return EnvoyerCleOrigine(AInterlocuteur, ACle);
}

void ActiverChiffrementCanalOrigine(IInterlocuteur* AInterlocuteur, const TBytes& ACle)
{
  if (!TryActiverChiffrementCanalOrigine(AInterlocuteur, ACle)) LeverIntrouvable();
}

bool TryDesactiverChiffrementCanalOrigine(IInterlocuteur* AInterlocuteur) { return EnvoyerCleOrigine(AInterlocuteur, {}); }

void DesactiverChiffrementCanalOrigine(IInterlocuteur* AInterlocuteur)
{
  if (!TryDesactiverChiffrementCanalOrigine(AInterlocuteur)) LeverIntrouvable();
}

bool NomCanalDistant(const TypeInfoItineraire& AItineraire, std::string& ANom)
{
  // Hops run from the far end to this process: the last one is the name this process
  // gave the channel, provided the sender's name stands before it (a crossing).
  const std::size_t n = AItineraire.size();
  // The size test comes first because n - 2 is unsigned and would wrap round for a shorter
  // itinerary. ANom is left as it was when the result is false.
  if (n < 2 || AItineraire[n - 1].EstInterlocuteur || AItineraire[n - 2].EstInterlocuteur) return false;
  ANom = AItineraire[n - 1].Nom;
  return true;
}

TRef<IDOMDocument> InfoProtectionDistante(IInterlocuteur* AInterlocuteur, const TGUID& AIdCible)
{
  // The route's own target, not an endpoint hop the caller declared on its way.
  auto* reel = dynamic_cast<TInterlocuteur*>(AInterlocuteur);
  // A null argument or another implementation of the interface ends here, since the route is asked
  // of TInterlocuteur itself.
  if (!reel) return nullptr;
  const std::optional<TypeInfoRoutageInterlocuteur> route = reel->Route(AIdCible);
  if (!route || !route->Cible || !route->Cible->EstImage()) return nullptr;
  // The image must stand for the very identifier asked for; otherwise the document returned would
  // describe another party.
  if (route->Cible->GetIdInterlocuteurOrig() != AIdCible) return nullptr;
  return route->Cible->GetInfoProtection();
}

namespace
{
// A static inside the function is built at the first call, so registration does not depend on the
// initialisation order of globals.
TypeLecteurInfoApp& LecteurInfoApp()
{
  static TypeLecteurInfoApp lecteur;
  return lecteur;
}
}  // namespace

void EnregistrerLecteurInfoApp(TypeLecteurInfoApp ALecteur) { LecteurInfoApp() = std::move(ALecteur); }

TRef<IInformationApplication> LireInfoAppDistante(IInterlocuteur* AInterlocuteur, const TGUID& AIdCible,
                                                  TypeOptionsLancement& AOptions)
{
  // Reset before anything can fail, so that a null result for want of a document or reader does
  // not leave the options of an earlier call.
  AOptions = {};
  const TRef<IDOMDocument> document = InfoProtectionDistante(AInterlocuteur, AIdCible);
  // Calling an empty std::function would throw, hence the test before the call.
  if (!document || !LecteurInfoApp()) return nullptr;
  return LecteurInfoApp()(document.get(), AOptions);
}

bool AdresseDistanteDeNomCanal(const std::string& ANomCanal, std::string& AAdresse)
{
  // With exceptions switched off by the last argument, malformed text gives a discarded value,
  // handled below as a plain failure.
  const nlohmann::json j = nlohmann::json::parse(ANomCanal, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return false;
  const auto type = j.find("type");
  if (type == j.end() || !type->is_string()) return false;
  // A readable name of another type is a success with an empty address, which callers can tell
  // from the false of an unreadable name.
  if (type->get<std::string>() != "tcp")
  {
    AAdresse.clear();
    return true;
  }
  const auto adresse = j.find("remoteaddress");
  if (adresse == j.end() || !adresse->is_string()) return false;
  // A TCP address without a port also succeeds with an empty result, as HoteDAdresse needs the
  // colon to find the host.
  AAdresse = HoteDAdresse(adresse->get<std::string>());
  return true;
}

bool AppelantLocalDeNomCanal(const std::string& ANomCanal, std::uint32_t& AUid, std::int32_t& APid)
{
  const nlohmann::json j = nlohmann::json::parse(ANomCanal, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return false;
  const auto type = j.find("type");
  const auto uid = j.find("uid");
  const auto pid = j.find("pid");
  // The uid must be unsigned, so -1 is refused, while the pid may be any JSON integer. Both
  // outputs are written only after all the tests, so false leaves them untouched.
  if (type == j.end() || *type != "namedpipe" || uid == j.end() || pid == j.end() || !uid->is_number_unsigned() ||
      !pid->is_number_integer())
    return false;
  AUid = uid->get<std::uint32_t>();
  APid = pid->get<std::int32_t>();
  return true;
}

std::string HoteDAdresse(const std::string& AAdresse)
{
  if (AAdresse.empty()) return {};
  // Brackets are handled before the search for a colon because the address within them contains
  // colons. The closing bracket is kept and no port is required here; without that bracket the
  // result is empty.
  if (AAdresse[0] == '[')
  {
    const std::size_t f = AAdresse.find(']');
    return f == std::string::npos ? std::string() : AAdresse.substr(0, f + 1);
  }
  const std::size_t p = AAdresse.find(':');
  return p == std::string::npos ? std::string() : AAdresse.substr(0, p);
}

std::string NomTubeServeurAdministrable(const std::string& A1, const std::string& A2, const std::string& A3,
                                        const TypeVersion& AVersion)
{
  // A backslash separates the levels of the pipe name, so one inside a text would shift the parts
  // after it. The error quotes the first offending text.
  for (const std::string* t : {&A1, &A2, &A3})
    if (t->find('\\') != std::string::npos)
      throw Exception(Format(LoadResString(UtilitaireInterlocuteursDistants_RS_NomTubeInvalide_S), {*t}));
  const TypeVersion v(AVersion, 4);
  return "\\\\.\\pipe\\Kovalin\\" + A1 + "\\" + A2 + "\\" + A3 + "\\" + v.EnChaine(".");
}
