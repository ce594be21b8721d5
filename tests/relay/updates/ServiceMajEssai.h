// A stand-in update service on the loop of a test: a message pipe under the update
// service's name, the older frames, everything under the default cipher; it says
// PretAServir to every client that connects and records what it is asked.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "framework/core/Serialisation.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/IntermediaireServiceCommunication.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/transport/PointDAttacheTubesNommes.h"
#include "platform/core/BoucleEvenements.h"
#include "relay/updates/I_ServiceSvcMaj.h"

namespace essai_svcmaj
{
// What the stand-in was asked.
struct TAppels
{
  // In the order of the calls, which lets a test compare the whole sequence.
  std::vector<std::string> Lignes;
  void Noter(const std::string& A) { Lignes.push_back(A); }
  bool Contient(const std::string& A) const
  {
    for (const auto& l : Lignes)
      if (l == A) return true;
    return false;
  }
};

// Everything on the service's channel goes under the default cipher.
template <class S>
void RecenserSousChiffrementParDefaut(S& AService, PTypeInfo AInterface)
{
  TRef<IInfoServiceInvocable> d = DescriptionService(AInterface);
  // The flag is set on each method's description before the proxy is built from it and registered,
  // so no method is offered without it.
  for (std::int32_t i = 0; i < d->NombreMethodes(); ++i) d->GetMethode(i)->SetAutorisationsSpeciales(AUT_ChiffrementParDefaut);
  AService.Recenser(NouveauRef<TProxyGeneriqueServiceInvocable>(d.get()).get());
}

inline std::string Texte(const TypeOctetsVersion& A) { return VersionOctets(A).EnChaine("."); }

class TServiceSvcMajEssai : public TServiceInvocable, public virtual IServiceSvcMaj
{
public:
  KV_INTERFACES(IServiceSvcMaj)
  using Heritee = TServiceInvocable;
  // Only a reference to the record is kept, so the TAppels must outlive the service.
  TServiceSvcMajEssai(TListeProxiesServicesInvocables* AListe, TAppels& AAppels) : TServiceInvocable(AListe), FAppels(AAppels) {}
  // A public way in to RecenserProxy for the function template above, which is not a member.
  void Recenser(IProxyServiceInvocable* AProxy) { RecenserProxy(AProxy); }
  void DefinirProxies() override { RecenserSousChiffrementParDefaut(*this, TypeInfo<IServiceSvcMaj>()); }
  void ChangerOptionsMaj(std::uint32_t, const TypeOptionsSvcMaj& AOptions, std::int32_t AHeure) override
  {
    std::ostringstream s;
    // Each option is written as 1 or 0, then the hour. Automatic updates without a fixed hour, and
    // 3 as the hour, give "ChangerOptionsMaj 10 3".
    s << "ChangerOptionsMaj " << int(AOptions.Contient(osmMajAutomatique)) << int(AOptions.Contient(osmMajHeureFixe)) << " " << AHeure;
    FAppels.Noter(s.str());
  }
  // Answers 0, leaves the version untouched and records nothing; a version is given only by
  // ChercherDerniereVersionEx, which is always 3.0.0.0.
  std::int32_t ChercherDerniereVersion(std::uint32_t, bool, TypeOctetsVersion&) override { return 0; }
  bool VersionDisponible(std::uint32_t, const TypeOctetsVersion& A) override
  {
    FAppels.Noter("VersionDisponible " + Texte(A));
    return true;
  }
  void TelechargerVersion(std::uint32_t, const TypeOctetsVersion& A) override { FAppels.Noter("TelechargerVersion " + Texte(A)); }
  std::int32_t NombreAutresClientsDeMemeExecutable(std::uint32_t) override { return 2; }
  void InstallerVersion(std::uint32_t, const TypeOctetsVersion& A) override { FAppels.Noter("InstallerVersion " + Texte(A)); }
  void ValiderParametresWinhttp() override { FAppels.Noter("ValiderParametresWinhttp"); }
  bool ServiceTelechargementAccessible() override { return true; }
  bool DroitDEcrireDans(const std::string& A) override
  {
    // Noted before the answer, so a refusal is recorded as well. A test sets Ecriture to false to
    // obtain one.
    FAppels.Noter("DroitDEcrireDans " + A);
    return Ecriture;
  }
  std::string GetJournal(std::span<const std::string>, std::int32_t) override { return "<Journal/>"; }
  bool InstallerVersionAEchoue(std::uint32_t, const TypeOctetsVersion&, std::int32_t) override { return false; }
  void ChercherDerniereVersionEx(std::uint32_t, bool, TypeOctetsVersion& AVersion) override { AVersion = OctetsVersion({3, 0, 0, 0}); }
  bool Ecriture = true;

private:
  TAppels& FAppels;
};

class TServiceSvcMajMajeureEssai : public TServiceInvocable, public virtual IServiceSvcMajMajeure
{
public:
  KV_INTERFACES(IServiceSvcMajMajeure)
  using Heritee = TServiceInvocable;
  TServiceSvcMajMajeureEssai(TListeProxiesServicesInvocables* AListe, TAppels& AAppels) : TServiceInvocable(AListe), FAppels(AAppels) {}
  void Recenser(IProxyServiceInvocable* AProxy) { RecenserProxy(AProxy); }
  void DefinirProxies() override { RecenserSousChiffrementParDefaut(*this, TypeInfo<IServiceSvcMajMajeure>()); }
  std::string LaVersionEstInstallee(const std::vector<std::string>& AIDs, const std::string& AMeilleur, const std::string& AComposante,
                                    const std::string& APays, const TypeVersion& AVersion) override
  {
    std::string ids;
    // Each identifier is followed by a comma, the last one too: "a" and "b" are noted as "a,b,".
    // Expected lines have to include it.
    for (const auto& i : AIDs) ids += i + ",";
    FAppels.Noter("LaVersionEstInstallee " + ids + " " + AMeilleur + " " + AComposante + " " + APays + " " + AVersion.EnChaine("."));
    // The same folder whatever is asked, so callers always find an earlier version installed.
    return "/opt/ancienne";
  }
  std::string InstallerVersionMajeure(std::uint32_t, const std::string& AMeilleur, const std::string& ANom, const TypeVersion& AVersion) override
  {
    FAppels.Noter("InstallerVersionMajeure " + AMeilleur + " " + ANom + " " + AVersion.EnChaine("."));
    return std::string();
  }

private:
  TAppels& FAppels;
};

// The stand-in: a message pipe under the update service's name, older frames; it says
// PretAServir to every client that connects.
class TServiceMajEssai
{
public:
  // The order counts: the connector, the peer on it, the services in its list of proxies, the
  // subscriber, and the connection last. A client can then neither arrive before the services are
  // registered nor connect unseen.
  TServiceMajEssai(IAttente* AAttente, bool AMajeure)
  {
    auto point = NouveauRef<TPointDAttacheServeurTubesNommes>(NomTubeServiceMiseAJour, 0x40000003u, PIPE_TYPE_MESSAGE, 255u, 65536u,
                                                              65536u, 50u, "");
    auto fabrique = NouveauRef<TFabriqueInvocateursInterlocuteurs>(64u, AAttente, nullptr);
    // The frame version is set on the connector here, and the matching serialisation class is
    // passed to the peer just below; both belong to the older format.
    Connecteur = NouveauRef<TConnecteurServiceCommunication>(point.get(), AAttente, fabrique.get(), VERSION_TRAME_CANAL_ANCIENNE);
    Serveur = NouveauRef<TInterlocuteurServiceCommunication>(0, Connecteur.get(), nullptr, false, TGUID{},
                                                             TFSSerialisationGeneriqueV1::Classe());
    Service = CreerServiceInvocable<TServiceSvcMajEssai>(&Serveur->GetListeProxies(), Appels);
    // Without AMajeure the second interface is not registered and Majeure stays null, which lets a
    // test play a service that lacks it.
    if (AMajeure) Majeure = CreerServiceInvocable<TServiceSvcMajMajeureEssai>(&Serveur->GetListeProxies(), Appels);
    Abonne = NouveauRef<TAbonne>(this);
    Serveur->GetAbonnes().Abonner(Abonne.get());
    Serveur->Connecter(true);
  }
  ~TServiceMajEssai()
  {
    // The subscriber holds a plain pointer to this object, so it is withdrawn before anything is
    // taken down. The client's image is then released before the server stops being routable and
    // disconnects.
    Serveur->GetAbonnes().Desabonner(Abonne.get());
    Client = nullptr;
    Serveur->SetRoutable(false);
    Serveur->Connecter(false);
  }
  // Null until a client has connected and its activation has run on the loop, so tests wait for
  // Client before using the result.
  TRef<IServiceClientSvcMaj> QuestionsClient() { return Client ? Client->GetListeProxies().Service<IServiceClientSvcMaj>() : nullptr; }
  TRef<INotifClientSvcMaj> NotifClient() { return Client ? Client->GetListeProxies().Service<INotifClientSvcMaj>() : nullptr; }

  // Declared before the services that refer to it, and so destroyed after them.
  TAppels Appels;
  TRef<TConnecteurServiceCommunication> Connecteur;
  TRef<TInterlocuteurServiceCommunication> Serveur;
  TRef<TServiceSvcMajEssai> Service;
  TRef<TServiceSvcMajMajeureEssai> Majeure;
  // The last client activated. A second connection replaces it, and a disconnection sets it back
  // to null.
  TRef<IInterlocuteur> Client;

private:
  class TAbonne : public TAbonneInterlocuteurBase
  {
  public:
    explicit TAbonne(TServiceMajEssai* A) : F(A) {}
    void SurConnexion(IInterlocuteur* AInterlocuteur) override
    {
      // Activated once its routes are set, on the next pass of the loop.
      BouclePrincipale()->Poster([f = F, image = TRef<IInterlocuteur>(AInterlocuteur)] {
        image->Activer(nullptr);
        // Set before the next call, because NotifClient reads Client and would return null without
        // it.
        f->Client = image;
        f->NotifClient()->PretAServir();
      });
    }
    void SurDeconnexion(IInterlocuteur*) override { F->Client = nullptr; }
    TServiceMajEssai* F;
  };
  TRef<TAbonne> Abonne;
};
}  // namespace essai_svcmaj
