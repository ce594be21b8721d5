// What services learn of a remote caller and do with its channel: the channel key of
// the channel a served call came by (or of the channel towards the origin, on the
// caller's side), the caller's network address and identity document, and the pipe name
// through which an administrable server announces itself to a local console. What
// authentication and blacklisting learn of a caller is this process's own knowledge:
// the channel name it appended, the identity document of the image the caller's route
// leads to, the user and process the kernel gave for a local socket's caller.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "framework/application/Version.h"
#include "framework/core/ContexteAppel.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/transport/EnvoiHost.h"

class IInformationApplication;

KV_RESOURCESTRING(UtilitaireInterlocuteursDistants_RS_IntermediaireIntrouvable,
                  "Le canal de communication à chiffrer n'a pas pu être identifié.")
KV_RESOURCESTRING(UtilitaireInterlocuteursDistants_RS_NomTubeInvalide_S, "Nom de tube invalide : %s")

// Hops run from the far end to the holder; a channel crossing is two channel hops.
// The endpoint at the near end of the first crossing / of the last one; AProprietaire
// when the crossing ends the itinerary; none when the hop after it is not an endpoint.
std::optional<TGUID> InterlocuteurApresPremierCanal(const TypeInfoItineraire& AItineraire, const TGUID& AProprietaire);
std::optional<TGUID> InterlocuteurAvantDernierCanal(const TypeInfoItineraire& AItineraire, const TGUID& AProprietaire);

// The channel the call AAppel came by, on the endpoint serving it, gets 10 new random key
// bytes (given in ACle). A call without a serving endpoint (raised in this process) has none.
bool TryActiverChiffrementCanalAppelant(const TContexteAppel& AAppel, TBytes& ACle);
void ActiverChiffrementCanalAppelant(const TContexteAppel& AAppel, TBytes& ACle);
bool TryDesactiverChiffrementCanalAppelant(const TContexteAppel& AAppel);
void DesactiverChiffrementCanalAppelant(const TContexteAppel& AAppel);
// The channel towards this endpoint's origin (the caller's side) gets ACle.
bool TryActiverChiffrementCanalOrigine(IInterlocuteur* AInterlocuteur, const TBytes& ACle);
void ActiverChiffrementCanalOrigine(IInterlocuteur* AInterlocuteur, const TBytes& ACle);
bool TryDesactiverChiffrementCanalOrigine(IInterlocuteur* AInterlocuteur);
void DesactiverChiffrementCanalOrigine(IInterlocuteur* AInterlocuteur);

// The name this process gave the channel the itinerary came in by (the hop it appended
// itself), never one the far side declared.
bool NomCanalDistant(const TypeInfoItineraire& AItineraire, std::string& ANom);
// The identity document of the image that AIdCible's route leads to in this process;
// none when the route's target is not an image.
TRef<IDOMDocument> InfoProtectionDistante(IInterlocuteur* AInterlocuteur, const TGUID& AIdCible);
// The reader of identity documents lives above the peers: its subsystem registers it at
// start (an empty one unregisters). Main thread only.
using TypeLecteurInfoApp =
    std::function<TRef<IInformationApplication>(IDOMDocument* ADocument, TypeOptionsLancement& AOptions)>;
void EnregistrerLecteurInfoApp(TypeLecteurInfoApp ALecteur);
// The application the caller AIdCible describes in its identity document, with its
// launch options; none without a document or without a registered reader.
TRef<IInformationApplication> LireInfoAppDistante(IInterlocuteur* AInterlocuteur, const TGUID& AIdCible,
                                                  TypeOptionsLancement& AOptions);
// False unless ANomCanal is a JSON object with a string "type"; an empty address for a
// channel that is not TCP.
bool AdresseDistanteDeNomCanal(const std::string& ANomCanal, std::string& AAdresse);
// The process at the other end of a local socket channel as the kernel named it when it
// connected (its user and process ids); false for any other channel, or a name without them.
bool AppelantLocalDeNomCanal(const std::string& ANomCanal, std::uint32_t& AUid, std::int32_t& APid);
// "[fe80::1]:49400" → "[fe80::1]", "10.0.0.5:49400" → "10.0.0.5", no port → "".
std::string HoteDAdresse(const std::string& AAdresse);

// "\\.\pipe\Kovalin\A\B\C\v1.v2.v3.v4"; a text holding "\" is refused (Exception).
std::string NomTubeServeurAdministrable(const std::string& A1, const std::string& A2, const std::string& A3,
                                        const TypeVersion& AVersion);
