/*
 * Turns asynchronous calls to the main server into operations that look synchronous to the code
 * reading or writing a base. Each operation builds a byte key from its method number and inputs,
 * and Reponse looks it up in FReponses. On a miss, Reponse stores the call in FPreparation and
 * raises; Preparer then sends it, and the answer is kept under the same key for the next attempt.
 * An attempt needing two different answers therefore fails twice and passes the third time.
 * OublierReponses ends the cycle by dropping what was kept.
 */
#include "framework/database/net/GestionChiffrementAsymClient.h"

#include <tuple>
#include <type_traits>
#include <utility>

#include "framework/peers/AppelSansAttente.h"
#include "framework/peers/ServiceInvocable.h"

KV_SERVICE_IMPL(IServiceChiffrementAsymSecretChiffrementSymetrique)

KV_CLASSE_IMPL(TGestionChiffrementAsymSecretChiffrementSymetriqueClient)
KV_CLASSE_IMPL_CREABLE(EExceptionBaseSAVPerimee, &KvCreerException<EExceptionBaseSAVPerimee>)
KV_DECLARER_META_INFO(EExceptionBaseSAVPerimee)

TGestionChiffrementAsymSecretChiffrementSymetriqueClient::TGestionChiffrementAsymSecretChiffrementSymetriqueClient(
    TRef<IFournisseurInterlocuteur> AFournisseur, std::int32_t ATypeDeClient)
    : FFournisseur(std::move(AFournisseur)), FTypeDeClient(ATypeDeClient)
{
}

TRef<IServiceChiffrementAsymSecretChiffrementSymetrique> TGestionChiffrementAsymSecretChiffrementSymetriqueClient::Service()
{
  TRef<IInterlocuteur> interlocuteur = FFournisseur->GetInterlocuteurAccessible(FTypeDeClient);
  // Raises when the peer does not list the service.
  return interlocuteur->GetListeProxies().Service<IServiceChiffrementAsymSecretChiffrementSymetrique>();
}

namespace
{
// The bytes of one call: a number for its method, and its input values' bytes in order.
void AjouterCleAsym(TBytes& ACle, const TBytes& AValeur)
{
  // The length goes first, low byte first, so that neighbouring values cannot run together:
  // without it {1,2} then {3} would give the same key as {1} then {2,3}. Three bytes are preceded
  // by 3, 0, 0, 0.
  const auto n = static_cast<std::uint32_t>(AValeur.size());
  for (int i = 0; i < 4; ++i) ACle.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  ACle.insert(ACle.end(), AValeur.begin(), AValeur.end());
}
// Copies the value's memory as it stands, which is enough for a key that never leaves this
// process. A type passed here should have no padding or pointers, or equal values could give
// different keys.
template <class T>
  requires std::is_trivially_copyable_v<T>
void AjouterCleAsym(TBytes& ACle, const T& AValeur)
{
  const auto* p = reinterpret_cast<const std::uint8_t*>(&AValeur);
  ACle.insert(ACle.end(), p, p + sizeof(T));
}
// For these types the plain overloads win over the template, so the key takes Valeur through
// whichever overload suits it.
void AjouterCleAsym(TBytes& ACle, const TypeEmpreinteSha256& AValeur) { AjouterCleAsym(ACle, AValeur.Valeur); }
void AjouterCleAsym(TBytes& ACle, const TypeEmpreinteSha1& AValeur) { AjouterCleAsym(ACle, AValeur.Valeur); }
void AjouterCleAsym(TBytes& ACle, const TDateTime& AValeur) { AjouterCleAsym(ACle, AValeur.Valeur); }

// The method number leads the key, so two methods given the same input bytes never share an
// answer. Each number must stay tied to one method, because Reponse casts the stored answer to the
// type derived from that method.
template <class... W>
TBytes CleAppelAsym(std::int32_t AMethode, const W&... AValeurs)
{
  TBytes cle;
  AjouterCleAsym(cle, AMethode);
  (AjouterCleAsym(cle, AValeurs), ...);
  return cle;
}
}  // namespace

// The deduced return type requires this definition to stay above the operations that call it. The
// reference returned points into FReponses and dies with its entry, so callers copy their values
// out at once.
template <class R, class C, class... A, class... W>
auto& TGestionChiffrementAsymSecretChiffrementSymetriqueClient::Reponse(const std::function<TBytes()>& ACle, R (C::*AMethode)(A...),
                                                                        W&&... AValeurs)
{
  using TReponse = TReponseAppel<R, std::remove_cvref_t<A>...>;
  // The peer first: without it, or without the service, its error as before any call.
  TRef<IServiceChiffrementAsymSecretChiffrementSymetrique> service = Service();
  // The key is built only once the service has been found.
  const TBytes cle = ACle();
  if (auto it = FReponses.find(cle); it != FReponses.end())
  {
    auto& r = *std::static_pointer_cast<TReponse>(it->second);
    // Raises the error if the kept answer is one, so a refusal is repeated on each attempt until
    // the answers are forgotten.
    r.Lever();
    return r;
  }
  // Only one call is noted at a time, as the exception below ends the attempt. The values are
  // copied into the tuple because the caller's references are gone by the time Preparer runs this.
  FPreparation = [this, presence = std::weak_ptr<void>(FPresence), service, cle, AMethode,
                  valeurs = std::make_tuple(std::remove_cvref_t<W>(AValeurs)...)](std::function<void(std::exception_ptr)> AFin) {
    auto fin = [this, presence, cle, AFin](TReponse& AReponse) {
      // The answer may arrive after this object is destroyed; the weak pointer detects that before
      // any member is touched, and AFin is then not called.
      if (presence.expired()) return;
      // A refusal of the main server is an answer: the read raises it as the call did.
      FReponses[cle] = std::make_shared<TReponse>(std::move(AReponse));
      // Called after the answer is stored, so an attempt restarted from AFin finds it.
      AFin(nullptr);
    };
    std::apply([&](const auto&... V) { AppelSansAttente(service, AMethode, V...).Puis(fin); }, valeurs);
  };
  throw Exception(LoadResString(GestionChiffrementAsym_RS_ReponseAttendue));
}

void TGestionChiffrementAsymSecretChiffrementSymetriqueClient::Preparer(std::function<void(std::exception_ptr)> AFin)
{
  // Taken out before it runs, so APreparer turns false and a second Preparer does not send the
  // same call again.
  auto preparation = std::exchange(FPreparation, nullptr);
  if (!preparation)
  {
    // With nothing noted this still completes without error, and through the queue, so the caller
    // sees the same order of events as with a real call.
    PosterCompletionAppel([fin = std::move(AFin)] { fin(nullptr); });
    return;
  }
  try
  {
    // AFin is passed as a copy because the handler below still needs it if sending raises.
    preparation(AFin);
  }
  catch (...)
  {
    PosterCompletionAppel([fin = std::move(AFin), e = std::current_exception()] { fin(e); });
  }
}

void TGestionChiffrementAsymSecretChiffrementSymetriqueClient::OublierReponses()
{
  // Also drops a call noted but not yet sent. References obtained from Reponse are invalid from
  // here on.
  FReponses.clear();
  FPreparation = nullptr;
}

void TGestionChiffrementAsymSecretChiffrementSymetriqueClient::GetParametresRegeneration(bool& AAutorisee, std::int32_t& AAgeMaxSecondes)
{
  AAutorisee = false;
  AAgeMaxSecondes = 0;
}

void TGestionChiffrementAsymSecretChiffrementSymetriqueClient::GenererSecretChiffrementSymetrique(
    const TypeTableauTailleCles& ATaillesCles, std::int32_t ATailleIV, TypeStrategieCertificatChiffrement AStrategie,
    TypeEmpreinteSha1& AEmpreinteCertificat, TypeTableauChiffreurs& AChiffreurs, TBytes& ABlocClient, TBytes& ABlocSAV)
{
  // The key holds the inputs alone; the empty values only fill the output places. Valeur counts
  // parameters from 0, inputs included, so three inputs put the outputs at 3 to 6. While the
  // answer is kept, the same inputs give back the same ciphers and blocks, so a write that starts
  // again continues with the same secret.
  auto& r = Reponse([&] { return CleAppelAsym(1, ATaillesCles, ATailleIV, AStrategie); },
                    &IServiceChiffrementAsymSecretChiffrementSymetrique::GenererSecretChiffrementSymetrique, ATaillesCles, ATailleIV,
                    AStrategie, TypeEmpreinteSha1{}, TypeTableauChiffreurs{}, TBytes{}, TBytes{});
  AEmpreinteCertificat = r.template Valeur<3>();
  AChiffreurs = r.template Valeur<4>();
  ABlocClient = r.template Valeur<5>();
  ABlocSAV = r.template Valeur<6>();
}

void TGestionChiffrementAsymSecretChiffrementSymetriqueClient::DechiffrerBlocClient(
    std::int32_t AVersion, const TypeEmpreinteSha256& AEmpreinteSecret, const TBytes& AContenuChiffre,
    const TypeTableauTailleCles& ATaillesCles, std::int32_t ATailleIV, TypeEmpreinteSha1& AEmpreinteCertificatLu,
    TDateTime& ADateGeneration, TypeTableauChiffreurs& AChiffreurs)
{
  // Five inputs take places 0 to 4, hence the outputs at 5, 6 and 7.
  auto& r = Reponse([&] { return CleAppelAsym(2, AVersion, AEmpreinteSecret, AContenuChiffre, ATaillesCles, ATailleIV); },
                    &IServiceChiffrementAsymSecretChiffrementSymetrique::DechiffrerBlocClient, AVersion, AEmpreinteSecret,
                    AContenuChiffre, ATaillesCles, ATailleIV, TypeEmpreinteSha1{}, TDateTime{}, TypeTableauChiffreurs{});
  AEmpreinteCertificatLu = r.template Valeur<5>();
  ADateGeneration = r.template Valeur<6>();
  AChiffreurs = r.template Valeur<7>();
}

void TGestionChiffrementAsymSecretChiffrementSymetriqueClient::DechiffrerBlocSAV(std::int32_t AVersion, const TBytes& AContenuChiffre,
                                                                                const TypeTableauTailleCles& ATaillesCles,
                                                                                std::int32_t ATailleIV, TypeTableauChiffreurs& AChiffreurs)
{
  auto& r = Reponse([&] { return CleAppelAsym(3, AVersion, AContenuChiffre, ATaillesCles, ATailleIV); },
                    &IServiceChiffrementAsymSecretChiffrementSymetrique::DechiffrerBlocSAV, AVersion, AContenuChiffre, ATaillesCles,
                    ATailleIV, TypeTableauChiffreurs{});
  AChiffreurs = r.template Valeur<4>();
}

TBytes TGestionChiffrementAsymSecretChiffrementSymetriqueClient::ChiffrerBlocSAVDureeLimitee(const TBytes& AContenuChiffreClient,
                                                                                            const TypeTableauTailleCles& ATaillesCles,
                                                                                            std::int32_t ATailleIV,
                                                                                            TDateTime ADateFinValidite)
{
  // The end date is part of the key: a new attempt must pass exactly the same date, since one
  // recomputed from the clock would miss the kept answer and be asked again.
  return Reponse([&] { return CleAppelAsym(4, AContenuChiffreClient, ATaillesCles, ATailleIV, ADateFinValidite); },
                 &IServiceChiffrementAsymSecretChiffrementSymetrique::ChiffrerBlocSAVDureeLimitee, AContenuChiffreClient, ATaillesCles,
                 ATailleIV, ADateFinValidite)
      .Resultat();
}

TBytes TGestionChiffrementAsymSecretChiffrementSymetriqueClient::ChiffrerBlocClient(TypeStrategieCertificatChiffrement AStrategie,
                                                                                   const TBytes& AContenuChiffreClient, const TBytes&,
                                                                                   const TypeTableauTailleCles& ATaillesCles,
                                                                                   std::int32_t ATailleIV,
                                                                                   TypeEmpreinteSha1& AEmpreinteCertificat)
{
  // The unnamed support block is left out of the key as well, so calls that differ only by it
  // share one answer.
  auto& r = Reponse([&] { return CleAppelAsym(5, AStrategie, AContenuChiffreClient, ATaillesCles, ATailleIV); },
                    &IServiceChiffrementAsymSecretChiffrementSymetrique::ChiffrerBlocClient, AStrategie, AContenuChiffreClient,
                    ATaillesCles, ATailleIV, TypeEmpreinteSha1{});
  AEmpreinteCertificat = r.template Valeur<4>();
  return r.Resultat();
}

bool TGestionChiffrementAsymSecretChiffrementSymetriqueClient::StrategieNecessiteRechiffrement(const TypeEmpreinteSha1& AEmpreinteActuelle,
                                                                                               TypeStrategieCertificatChiffrement AStrategie)
{
  // A missing answer raises instead of passing for false, so false here is the main server's own
  // reply.
  return Reponse([&] { return CleAppelAsym(6, AEmpreinteActuelle, AStrategie); },
                 &IServiceChiffrementAsymSecretChiffrementSymetrique::StrategieNecessiteRechiffrement, AEmpreinteActuelle, AStrategie)
      .Resultat();
}

bool TGestionChiffrementAsymSecretChiffrementSymetriqueClient::EstDansUnContexteEmploye()
{
  // Without inputs the key is just the method number, so one answer serves every call until
  // OublierReponses.
  return Reponse([&] { return CleAppelAsym(7); }, &IServiceChiffrementAsymSecretChiffrementSymetrique::EstDansUnContexteEmploye).Resultat();
}
