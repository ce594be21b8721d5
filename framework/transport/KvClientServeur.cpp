/*
 * Connects one TCP endpoint to its owner and subscribers. Endpoint reports arrive through the
 * Sur... methods and mostly pass through Signaler, which tells the owner before raising the event.
 * Activation and deactivation run as a pre event, an optional query, the change itself and a post
 * event sent only if the wanted state was reached. Incoming orders go through TraiterEnveloppe to
 * the intermediaries, and outgoing ones are given an envelope header. Adopter must install the
 * endpoint before most methods are called, since they use FCommunication unchecked.
 */
#include "framework/transport/KvClientServeur.h"

#include <arpa/inet.h>
#include <sys/utsname.h>

#include "framework/application/I_InformationApplication.h"
#include "framework/core/ExceptionCourante.h"
#include "framework/core/Format.h"

KV_CLASSE_IMPL(TKvClientServeur)

namespace
{
// The running kernel's name and release do not change while the process lives: asked
// once, not at every host record.
const std::string& TexteVersionSysteme()
{
  // If uname fails, the empty text is kept too and the call is not tried again.
  static const std::string texte = [] {
    utsname u{};
    if (::uname(&u) != 0) return std::string();
    return std::string(u.sysname) + " " + u.release;
  }();
  return texte;
}
}  // namespace

bool PorteArretCommunication(const std::exception& E)
{
  // The exception must be a TObject that also carries the interface; a plain standard exception
  // gives false.
  auto* o = dynamic_cast<const TObject*>(&E);
  return o && dynamic_cast<const IArretCommunicationNecessaire*>(o) != nullptr;
}

void PourChaqueIntermediaireReseau(TGestionnaireInvocateursMultiples& AGestionnaire, std::int32_t AIdentConnexion,
                                   const std::function<void(IIntermediaireReseau&)>& AAppel)
{
  AGestionnaire.InvocateurDe<IIntermediaireReseau>().InvoquerPour<IIntermediaireReseau>(AIdentConnexion, AAppel);
}

std::uint64_t AbonnerIntermediaireReseau(TGestionnaireInvocateursMultiples& AGestionnaire, std::int32_t AIdentConnexion,
                                         TRef<IIntermediaireReseau> A)
{
  // The number returned is what DesabonnerIntermediaireReseau needs to end this subscription.
  return AGestionnaire.InvocateurDe<IIntermediaireReseau>().AbonnerPourCle(AIdentConnexion, A.get());
}

std::uint64_t AbonnerIntermediaireReseau(TGestionnaireInvocateursMultiples& AGestionnaire, TRef<IIntermediaireReseau> A)
{
  // No key is given, so the subscription is not tied to one connection.
  return AGestionnaire.InvocateurDe<IIntermediaireReseau>().AbonnerPourCle(std::nullopt, A.get());
}

void DesabonnerIntermediaireReseau(TGestionnaireInvocateursMultiples& AGestionnaire, std::uint64_t AIdent)
{
  AGestionnaire.InvocateurDe<IIntermediaireReseau>().DesabonnerIdent(AIdent);
}

// ---------------------------------------------------------------------------

TKvClientServeur::TKvClientServeur(IInformationApplication* AInformation)
    : TObjetInterfacable(true),
      FGestionnaireEvenements(std::make_unique<TGestionnaireInvocateursMultiples>(geiAbandonner)),
      FInformation(AInformation)
{
}

// Each form has already deactivated its endpoint (DesactiverAvantDestruction).
TKvClientServeur::~TKvClientServeur() { FCommunication.reset(); }

void TKvClientServeur::DesactiverAvantDestruction() noexcept
{
  // The endpoint is missing if Adopter did not run or did not finish.
  if (!FCommunication) return;
  try
  {
    // Calls the endpoint directly, bypassing DesactiverCommunication: its pre, query and post
    // events are not raised at destruction. Since the method is noexcept, an exception escaping it
    // would end the process, hence the two handlers.
    FCommunication->Desactiver(MDA_Aucun);
  }
  catch (const std::exception& e)
  {
    // A subscriber refused or failed during the last deactivation: the endpoint goes anyway.
    JournaliserEvenement("BASE", std::string("Désactivation à la destruction : ") + e.what());
  }
  catch (...)
  {
    JournaliserEvenement("BASE", "Désactivation à la destruction : " + DecrireExceptionCourante());
  }
}

void TKvClientServeur::JournaliserEvenement(const std::string& ACategorie, const std::string& ATexte) const
{
  // Without a writer the text is dropped silently.
  if (FJournalEvenement) FJournalEvenement(ACategorie, ATexte);
}

void TKvClientServeur::Adopter(std::unique_ptr<TCommunicationTcp> ACommunication)
{
  // The endpoint goes in first because the port reset and the setters below act on it. With no
  // FInformation, the name, product and kind keep their defaults and are not passed to the
  // endpoint.
  FCommunication = std::move(ACommunication);
  RetablirPortCommunication();
  if (FInformation)
  {
    SetNomApplicationEndpoint(FInformation->NomApplication());
    SetProduit(FInformation->Produit());
    SetGenreApplication(FInformation->GenreApplication());
  }
}

bool TKvClientServeur::Actif() { return FCommunication && FCommunication->Actif(); }

void TKvClientServeur::SetActif(bool AValeur)
{
  // Asking for the current state raises no event, unlike a direct call to ActiverCommunication or
  // DesactiverCommunication, which raises pre and post even when nothing changes.
  if (AValeur == Actif()) return;
  if (AValeur)
    ActiverCommunication(TypeContexteActivation{}, false);
  else
    DesactiverCommunication(TypeContexteDesactivation{MDA_Aucun, false}, false);
}

void TKvClientServeur::EnvoyerOrdreReseau(std::int32_t AIdentConnexion, const TGUID& AIdSource, const TGUID& AIdCible,
                                          std::int32_t AIdEchange, std::int32_t AAutorisations,
                                          std::span<const std::uint8_t> ADonnees)
{
  // The header records the caller's authorisations as given; the special network-order bit is
  // added only to the value handed to the endpoint. Header and data stay separate, so the data is
  // not copied here.
  const auto enveloppe = EcrireEnteteEnveloppeOrdreReseau(AIdSource, AIdCible, AIdEchange, AAutorisations, ADonnees.size());
  FCommunication->EnvoyerOrdreReseau(AIdentConnexion, AAutorisations | AUTORISATION_SPECIALE_ORDRE_RESEAU, enveloppe, ADonnees);
}

void TKvClientServeur::DeconnexionDeForce(std::int32_t, const std::string& AInformation, const std::string& AMessage)
{
  // The identifier is not used at this level: the event goes out without it, and closing the link
  // is left to the derived class.
  FGestionnaireEvenements->GetInvocateur<TEvenementDeconnexionDeForce>().Invoquer(AInformation, AMessage);
}

bool TKvClientServeur::GetNomCanalSocket(TConnexionTcp*, std::string& ANom)
{
  // The base knows no channel name; the text is cleared so a caller ignoring the result does not
  // read an old one.
  ANom.clear();
  return false;
}

void TKvClientServeur::SetGenreApplication(TypeGenreApplicationKovalin AGenre)
{
  // The field is kept as well as passed on, because host records are filled from it. The three
  // setters that follow work the same way.
  FGenreApplication = AGenre;
  if (FCommunication) FCommunication->SetGenreApplication(AGenre);
}
void TKvClientServeur::SetProduit(TypeProduitKovalin AProduit)
{
  FProduit = AProduit;
  if (FCommunication) FCommunication->SetGenreProduit(AProduit);
}
void TKvClientServeur::SetNomApplicationEndpoint(const std::string& ANom)
{
  FNomApplication = ANom;
  if (FCommunication) FCommunication->SetNomApplication(ANom);
}
void TKvClientServeur::SetProduitsCompatibles(const TypeProduitsKovalin& AProduits)
{
  FProduitsCompatibles = AProduits;
  if (FCommunication) FCommunication->SetProduitsCompatibles(AProduits);
}
std::uint16_t TKvClientServeur::PortDistant() const { return FCommunication->PortDistant(); }
void TKvClientServeur::SetPortDistant(std::uint16_t APort) { FCommunication->SetPortDistant(APort); }
void TKvClientServeur::SetKeepAlive(bool AValeur) { FCommunication->SetKeepAlive(AValeur); }
std::string TKvClientServeur::GetInfoConnexionDepuisIdent(std::int32_t AIdentConnexion)
{
  return FCommunication->GetInfoConnexionDepuisIdent(AIdentConnexion);
}
void TKvClientServeur::SetBoucleMinuteries(IBoucleEvenements* ABoucle) { FCommunication->SetBoucleMinuteries(ABoucle); }

void TKvClientServeur::Signaler(TEvenementClientServeur AEvenement, std::int32_t AIdent, const std::string& ANomCanal)
{
  // The owner gets the identifier only for CommunicationPrete; for other changes, a disconnection
  // included, it receives 0.
  if (FProprietaire)
    FProprietaire->SurEvenement(*this, AEvenement,
                                AEvenement == TEvenementClientServeur::CommunicationPrete ? AIdent : 0);
  auto& e = *FGestionnaireEvenements;
  switch (AEvenement)
  {
    // Both changes share one event, told apart by its boolean: true for activation.
    case TEvenementClientServeur::Activation:
    case TEvenementClientServeur::Desactivation:
      e.GetInvocateur<TEvenementChangementActivationTcp>().Invoquer(AEvenement == TEvenementClientServeur::Activation);
      return;
    case TEvenementClientServeur::Connexion:
      e.GetInvocateur<TEvenementConnexionServeur>().Invoquer();
      return;
    case TEvenementClientServeur::Deconnexion:
      // A server's connection reaches the handlers subscribed for its identifier and those
      // for every connection, never the handlers of the other connections: a close costs
      // the same with ten or ten thousand programs.
      if (EstClient())
        e.GetInvocateur<TEvenementDeconnexionServeur>().Invoquer(ANomCanal);
      else
        e.GetInvocateur<TEvenementDeconnexionServeur>().InvoquerPour(AIdent, ANomCanal);
      return;
    // Only the owner hears this here; AnnoncerIdentDirect raises the subscribers' event
    // separately.
    case TEvenementClientServeur::CommunicationPrete:
      return;
  }
}

void TKvClientServeur::SurActivation(TCommunicationTcp*) { Signaler(TEvenementClientServeur::Activation); }

void TKvClientServeur::SurDesactivation(TCommunicationTcp*) { Signaler(TEvenementClientServeur::Desactivation); }

void TKvClientServeur::SurConnexion(TCommunicationTcp*, std::int32_t, std::int32_t)
{
  Signaler(TEvenementClientServeur::Connexion);
}

void TKvClientServeur::SurDeconnexion(TCommunicationTcp*, std::int32_t AIdentConnexion, std::int32_t,
                                      const std::string& ANomCanal)
{
  Signaler(TEvenementClientServeur::Deconnexion, AIdentConnexion, ANomCanal);
}

void TKvClientServeur::SurCommunicationPrete(std::int32_t AIdentLocal, std::int32_t AIdentDirect, std::int32_t,
                                             std::int32_t)
{
  // The owner is told before the identifier is announced, so it can get ready before subscribers
  // react.
  SignalerCommunicationPrete(AIdentDirect);
  AnnoncerIdentDirect(AIdentLocal, AIdentDirect);
}

void TKvClientServeur::AnnoncerIdentDirect(std::int32_t AIdentLocal, std::int32_t AIdentDirect)
{
  // Local identifier 0 is this program itself. With local 0 and direct 7, the event carries 7 and
  // its connection information; with local 3, nothing is raised.
  if (AIdentLocal == 0)
    FGestionnaireEvenements->GetInvocateur<TEvenementIdentConnexionAttribueEtPropage>().Invoquer(
        AIdentDirect, GetInfoConnexionDepuisIdent(AIdentDirect));
}

void TKvClientServeur::ActiverCommunication(const TypeContexteActivation& AContexte, bool AForcer)
{
  // The state is read before any event and given to both pre and post, so a subscriber can tell a
  // real change (false to true) from a repeated request.
  const bool avant = Actif();
  try
  {
    FGestionnaireEvenements->GetInvocateur<TEvenementChangementActivation>().Invoquer(ECA_Pre, avant, true);
    if (!avant)
    {
      // A subscriber refuses by throwing, which lands in the handler below; a forced activation
      // skips the question.
      if (!AForcer) FGestionnaireEvenements->GetInvocateur<TEvenementQueryActivation>().Invoquer(AContexte);
      FCommunication->Activer();
    }
    // Activer may return without the endpoint being active, and then no post event is sent.
    if (Actif()) FGestionnaireEvenements->GetInvocateur<TEvenementChangementActivation>().Invoquer(ECA_Post, avant, true);
  }
  catch (...)
  {
    // The activation failed (or was refused): undo what it started, then report it.
    try
    {
      // Forced, so no query can block the undoing. It also runs when the endpoint was already
      // active and a pre or post subscriber threw, which closes that link.
      DesactiverCommunication(TypeContexteDesactivation{MDA_Aucun, false}, true);
    }
    catch (const std::exception& e)
    {
      JournaliserEvenement("BASE", std::string("Désactivation après un échec d'activation : ") + e.what());
    }
    // Rethrows the activation's own error, not the one journalled just above, whose handler has
    // ended by now.
    throw;
  }
}

void TKvClientServeur::DesactiverCommunication(const TypeContexteDesactivation& AContexte, bool AForcer)
{
  const bool avant = Actif();
  FGestionnaireEvenements->GetInvocateur<TEvenementChangementActivation>().Invoquer(ECA_Pre, avant, false);
  if (avant)
  {
    // A refusal leaves by exception: the endpoint stays active, and subscribers have had the pre
    // event with no post event after it.
    if (!AForcer) FGestionnaireEvenements->GetInvocateur<TEvenementQueryDesactivation>().Invoquer(AContexte);
    FCommunication->Desactiver(AContexte.Motif);
  }
  // Also raised when the endpoint was already inactive, with avant false to show that nothing
  // changed.
  if (!Actif()) FGestionnaireEvenements->GetInvocateur<TEvenementChangementActivation>().Invoquer(ECA_Post, avant, false);
}

void TKvClientServeur::RetablirPortCommunication()
{
  // Both ports go to zero; TKvClient's version then restores its initial remote port.
  FCommunication->SetPortLocal(0);
  FCommunication->SetPortDistant(0);
}

bool TKvClientServeur::TraiterEnveloppe(const TAdresseSocketIPv4&, std::int32_t AIdentConnexion, std::int32_t,
                                        std::span<const std::uint8_t> AOctets)
{
  const TVueEnveloppeOrdreReseau e = LireVueEnveloppeOrdreReseau(AOctets);
  struct TOrdre
  {
    std::int32_t IdentConnexion;
    const TVueEnveloppeOrdreReseau& Enveloppe;
    bool Traite;
  } o{AIdentConnexion, e, false};
  bool& traite = o.Traite;
  // Only the intermediaries of that connection are asked: the others would decline. One
  // reference captured: the call fits in std::function without an allocation.
  PourChaqueIntermediaireReseau(*FGestionnaireEvenements, AIdentConnexion, [&o](IIntermediaireReseau& I) {
    // All the intermediaries asked share the same Traite flag, so what one sets is seen by the
    // next and by the test after the loop.
    const TVueEnveloppeOrdreReseau& v = o.Enveloppe;
    I.TraiterOrdreReseau(o.IdentConnexion, v.IdSource, v.IdCible, v.IdEchange, v.Autorisations, v.Donnees, o.Traite);
  });
  // An order nobody handled is an error unless its sender set AUTORISATION_SANS_INTERMEDIAIRE. The
  // exception is the only sign of failure, as a normal return gives true.
  if (!traite && (e.Autorisations & AUTORISATION_SANS_INTERMEDIAIRE) == 0)
    throw Exception(LoadResString(KvClientServeur_RS_IntermediaireNonTrouve));
  return true;
}

void TKvClientServeur::ExecuterOrdreReseau(TCommunicationTcp*, const TAdresseSocketIPv4& AAdresse,
                                           std::int32_t AIdentConnexion, std::int32_t AAutorisations,
                                           std::span<const std::uint8_t> AOctets)
{
  try
  {
    TraiterEnveloppe(AAdresse, AIdentConnexion, AAutorisations, AOctets);
  }
  catch (const std::exception& e)
  {
    // A stop request is tested first, since the general case below would only journal it and leave
    // the endpoint running.
    if (PorteArretCommunication(e))
    {
      try
      {
        // Forced, so subscribers are not asked. If it fails, that failure is journalled and the
        // stop is still written down afterwards.
        DesactiverCommunication(TypeContexteDesactivation{MDA_ArretFonctionServeur, false}, true);
      }
      catch (const std::exception& d)
      {
        JournaliserEvenement("BASE", std::string("GestionExceptionArretServeur : ") + d.what());
      }
      JournaliserEvenement("BASE", std::string("GestionExceptionArretServeur : ") + "GererOrdreReseau");
      return;
    }
    // The order is dropped and the endpoint goes on serving: the cause is written down.
    auto* o = dynamic_cast<const TObject*>(&e);
    // The class name is available only from a TObject; other standard exceptions are logged under
    // the word Exception.
    JournaliserEvenement("BASE", Format("GererOrdreReseau - Exception %s : %s",
                                        {o ? o->ClassName() : std::string("Exception"), e.what()}));
  }
  catch (...)
  {
    // Catches what does not derive from std::exception, so that one bad order does not reach the
    // TCP layer as an exception.
    JournaliserEvenement("BASE", "GererOrdreReseau - Exception " + DecrireExceptionCourante());
  }
}

void TKvClientServeur::SurErreurSocket(TCommunicationTcp*, TConnexionTcp* AConnexion, TErrorEvent AErreur,
                                       std::int32_t& ACode)
{
  std::string adresse, nom;
  if (EstClient())
  {
    const std::string a = FCommunication->AdresseDistant();
    in6_addr tampon{};
    if (::inet_pton(AF_INET, a.c_str(), &tampon) != 1 && ::inet_pton(AF_INET6, a.c_str(), &tampon) != 1) adresse = a;
  }
  else
    GetNomCanalSocket(AConnexion, nom);
  // ACode belongs to the caller and is about to be zeroed, so subscribers are given this copy.
  const std::int32_t code = ACode;
  // The connection closes itself after reporting the error.
  ACode = 0;
  // The low-level event goes first and alone carries the channel name and address; the second has
  // just the kind of error and the code.
  FGestionnaireEvenements->GetInvocateur<TEvenementErreurSocketTCPBasNiveau>().Invoquer(AErreur, code, nom, adresse);
  FGestionnaireEvenements->GetInvocateur<TEvenementErreurSocketTCP>().Invoquer(AErreur, code);
}

// Without FInformation the version is a default one, and host records are sent with it.
TypeVersion TKvClientServeur::VersionCourante() const { return FInformation ? FInformation->Version() : TypeVersion{}; }

void TKvClientServeur::RemplirVersionEtPays(TEnvoiHost& AHost)
{
  AHost.FVersion = VersionCourante();
  // The text is built from the version just stored, so both fields describe the same one.
  AHost.FStrVersion = TypeVersion(AHost.FVersion, 4).EnChaine();
  // Left as the record had it when no information object exists.
  if (FInformation) AHost.FPaysDeDistribution = FInformation->PaysDistribution();
  // On this platform the field carries the kernel's name and release, or an empty text if uname
  // failed.
  AHost.FVersionWindows = TexteVersionSysteme();
}
