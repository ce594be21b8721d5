/*
 * Serves mail profiles and server-mail answers from memory, through a real TCP endpoint on the
 * loopback address. One object answers for both services, and the outer class sets or reads its
 * fields directly. Each change to a profile is first written down, then checked against the
 * planned failures, and applied only after that. The mail service's answers are fixed values that
 * a test sets beforehand. No lock is taken: the calls and the accessors share one thread.
 */
#include "tools/ServeurMessagerieSimule.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>

#include "framework/core/Exceptions.h"
#include "framework/core/Guid.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/transport/PointDAttacheServeurSockets.h"

// Both services on one object: the profiles and the mail journal of one server.
class TServicesMessagerieSimules : public TServiceInvocable,
                                   public virtual IServiceProfilsMessagerie,
                                   public virtual IServiceEnvoiMailServeur
{
public:
  KV_INTERFACES(IServiceProfilsMessagerie, IServiceEnvoiMailServeur)
  using Heritee = TServiceInvocable;
  using TServiceInvocable::TServiceInvocable;

  // No login opens a channel key here: every call goes under the default cipher.
  void DefinirProxies() override
  {
    // Each interface needs its own description and its own proxy, even though one object serves
    // both. The methods are marked before the proxy is built from the description.
    TRef<IInfoServiceInvocable> profils = DescriptionService(TypeInfo<IServiceProfilsMessagerie>());
    for (const char* m : {"RecupererListe", "AjouterProfil", "ModifierProfil", "SupprimerProfil"})
      profils->TrouverMethode(m)->SetAutorisationsSpeciales(AUT_ChiffrementParDefaut);
    RecenserProxy(NouveauRef<TProxyGeneriqueServiceInvocable>(profils.get()).get());
    TRef<IInfoServiceInvocable> envoi = DescriptionService(TypeInfo<IServiceEnvoiMailServeur>());
    for (const char* m : {"GetInfosEnvoiMailServeur", "PermetEnvoi", "GetJournal"})
      envoi->TrouverMethode(m)->SetAutorisationsSpeciales(AUT_ChiffrementParDefaut);
    RecenserProxy(NouveauRef<TProxyGeneriqueServiceInvocable>(envoi.get()).get());
  }

  TArrayProfilMessagerie RecupererListe() override { return Profils; }

  void AjouterProfil(const TypeProfilMessagerie& AProfil) override
  {
    // Written down before any step that can throw, so refused creations appear in the list as
    // well.
    Appels.push_back({"Ajouter", AProfil.Identifiant, AProfil.Nom});
    // The new identifier does not exist yet, so a planned failure of a creation is found by name.
    Echouer(AProfil.Nom);
    const bool existe = std::any_of(Profils.begin(), Profils.end(),
                                    [&](const TypeProfilMessagerie& P) { return P.Nom == AProfil.Nom; });
    if (existe) throw Exception("Un profil de ce nom existe déjà sur le serveur");
    TypeProfilMessagerie p = AProfil;
    // The identifier sent is replaced. The counter does not go back: after P1 and P2, deleting P2
    // and creating again gives P3. DefinirProfils does not move it, so profiles set there should
    // use other identifiers.
    p.Identifiant = "P" + std::to_string(++DernierNumero);
    Profils.push_back(std::move(p));
  }

  void ModifierProfil(const std::string& AIdentifiant, const TypeProfilMessagerie& AProfil) override
  {
    Appels.push_back({"Modifier", AIdentifiant, AProfil.Nom});
    Echouer(AIdentifiant);
    // An unknown identifier throws here, before anything has changed.
    TypeProfilMessagerie& p = Trouver(AIdentifiant);
    p.Nom = AProfil.Nom;
    p.ConfigSmtp = AProfil.ConfigSmtp;
  }

  void SupprimerProfil(const std::string& AIdentifiant) override
  {
    Appels.push_back({"Supprimer", AIdentifiant, {}});
    Echouer(AIdentifiant);
    // Called for its exception alone: on an unknown identifier the erase below would remove
    // nothing and say nothing.
    Trouver(AIdentifiant);
    std::erase_if(Profils, [&](const TypeProfilMessagerie& P) { return P.Identifiant == AIdentifiant; });
  }

  TypeInfosEnvoiMailServeur GetInfosEnvoiMailServeur() override { return Infos; }
  bool PermetEnvoi() override { return Permet; }
  std::string GetJournal(const std::vector<std::string>& ACategories, std::int32_t AIndiceJournal) override
  {
    // The request is recorded but does not shape the answer: the same text is returned for all
    // categories and indexes.
    DemandesJournal.emplace_back(ACategories, AIndiceJournal);
    return Journal;
  }

  TArrayProfilMessagerie Profils;
  std::vector<TServeurMessagerieSimule::TypeAppel> Appels;
  // Message by identifier or name, in one map: an entry for "P1" fails a change of profile P1 and
  // also the creation of a profile named P1.
  std::map<std::string, std::string> Echecs;
  std::uint32_t DernierNumero = 0;
  TypeInfosEnvoiMailServeur Infos;
  bool Permet = false;
  std::string Journal;
  std::vector<std::pair<std::vector<std::string>, std::int32_t>> DemandesJournal;

private:
  void Echouer(const std::string& ACle) const
  {
    // The entry is not used up, so later calls with the same key fail too.
    if (const auto e = Echecs.find(ACle); e != Echecs.end()) throw Exception(e->second);
  }
  // The reference points into Profils, so it must not be kept across a creation, a deletion or
  // DefinirProfils.
  TypeProfilMessagerie& Trouver(const std::string& AIdentifiant)
  {
    const auto p = std::find_if(Profils.begin(), Profils.end(),
                                [&](const TypeProfilMessagerie& P) { return P.Identifiant == AIdentifiant; });
    if (p == Profils.end()) throw Exception("Profil inconnu : " + AIdentifiant);
    return *p;
  }
};

TServeurMessagerieSimule::TServeurMessagerieSimule(IAttente* AAttente)
{
  // Zeroed, so the port stays 0 and the system picks a free one, read back below.
  sockaddr_storage adresse{};
  auto* a = reinterpret_cast<sockaddr_in*>(&adresse);
  a->sin_family = AF_INET;
  a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  auto point = NouveauRef<TPointDAttacheServeurSockets>(adresse, nullptr, 5);
  FConnecteur = NouveauRef<TConnecteurServiceCommunication>(point.get(), AAttente, nullptr, 14);
  FPair = NouveauRef<TInterlocuteurServiceCommunication>(ATTRIBUTS_SERVEUR_PRINCIPAL, FConnecteur.get(), nullptr, true,
                                                         TKVFactoryGUID::NouveauGUID());
  FServices = CreerServiceInvocable<TServicesMessagerieSimules>(&FPair->GetListeProxies());
  // The services are listed before the peer opens, so the first call finds them.
  FPair->Connecter(true);
  const sockaddr_storage ecoute = point->AdresseEcoute();
  FPort = ntohs(reinterpret_cast<const sockaddr_in*>(&ecoute)->sin_port);
}

TServeurMessagerieSimule::~TServeurMessagerieSimule()
{
  // The peer is cut off before its proxies are dropped, so a call does not meet a list being
  // emptied.
  FPair->SetRoutable(false);
  FPair->Connecter(false);
  FPair->GetListeProxies().Vider();
}

// Replaces the profiles only: recorded calls, planned failures and the identifier counter stay.
void TServeurMessagerieSimule::DefinirProfils(TArrayProfilMessagerie AProfils) { FServices->Profils = std::move(AProfils); }
const TArrayProfilMessagerie& TServeurMessagerieSimule::Profils() const { return FServices->Profils; }
const std::vector<TServeurMessagerieSimule::TypeAppel>& TServeurMessagerieSimule::Appels() const { return FServices->Appels; }

void TServeurMessagerieSimule::FaireEchouer(const std::string& AIdentifiantOuNom, const std::string& AMessage)
{
  // A second message for the same key replaces the first.
  FServices->Echecs[AIdentifiantOuNom] = AMessage;
}

void TServeurMessagerieSimule::DefinirInfosEnvoi(const TypeInfosEnvoiMailServeur& AInfos, bool APermetEnvoi)
{
  FServices->Infos = AInfos;
  FServices->Permet = APermetEnvoi;
}

void TServeurMessagerieSimule::DefinirJournal(std::string AXml) { FServices->Journal = std::move(AXml); }

const std::vector<std::pair<std::vector<std::string>, std::int32_t>>& TServeurMessagerieSimule::DemandesJournal() const
{
  return FServices->DemandesJournal;
}

TypeProfilMessagerie TServeurMessagerieSimule::Profil(const std::string& AIdentifiant, const std::string& ANom,
                                                      const std::string& AServeur, std::uint16_t APort)
{
  TypeProfilMessagerie p;
  p.Identifiant = AIdentifiant;
  p.Nom = ANom;
  p.ConfigSmtp = ParametresSmtpParDefaut().ConfigSmtp;
  p.ConfigSmtp.InitialiserValeursChiffrees();
  // Server, port and confirmation are written last, so neither the defaults nor the initialising
  // call can replace them.
  p.ConfigSmtp.NomServeur = AServeur;
  p.ConfigSmtp.PortTcpServeur = APort;
  p.ConfigSmtp.Confirmes = true;
  return p;
}
