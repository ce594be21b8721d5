/*
 * Turns requests to connect, log in or close into state changes and calls on the client's link. A
 * request first asks the current state, through EtatKovalin, and is silently dropped when refused;
 * the Passer operations skip that question. Address, port, mode and login values come from the
 * IInformationsMachineAEtats extension, looked up at each use and never kept. Demarrer has to come
 * first, because it supplies the client whose link Connecter and Fermer drive.
 */
#include "relay/MachineAEtatsClientKovalin.h"

#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/I_Attente.h"
#include "framework/core/JournalException.h"
#include "framework/security/GestionDeconnexions.h"
#include "framework/transport/KvClient.h"
#include "relay/login/I_InformationsMachineAEtats.h"

KV_CLASSE_IMPL(TEtatConnexionClientKovalin)
KV_CLASSE_IMPL(TEtatDeconnecte)
KV_CLASSE_IMPL(TEtatEnCoursDeConnexion)
KV_CLASSE_IMPL(TEtatConnecte)
KV_CLASSE_IMPL(TEtatEnCoursDeDeconnexion)
KV_CLASSE_IMPL(TEtatLogue)
KV_CLASSE_IMPL(TEtatDelogue)
KV_CLASSE_IMPL(TEtatBaseChargee)
KV_CLASSE_IMPL(TEtatActive)
KV_CLASSE_IMPL(TEtatDesactive)
KV_CLASSE_IMPL(TMachineAEtatsClientKovalin)

void TEtatConnecte::ErreurEnEntrant(const Exception& AException)
{
  JournaliserException(AException, "TEtatConnecte.SurArrive");
  // FermerSiPermis asks whichever state is current, so this closes only if TEtatConnecte is
  // already the current one; the three nulls are parameters it ignores.
  if (Machine()) Machine()->FermerSiPermis(nullptr, nullptr, nullptr);
}

TMachineAEtatsClientKovalin::TMachineAEtatsClientKovalin(std::function<void(IInfosLoginKovalin*)> ALogin,
                                                         IInterface* ASecond)
    : TMachineAEtatsClient(true), FLogin(std::move(ALogin)), FSecond(ASecond)
{
}

void TMachineAEtatsClientKovalin::DeclarerEtats()
{
  // Every state gets the machine as its back pointer. No pointer to a state is kept here:
  // transitions find it again by its class, and since none of the nine derives from another, each
  // lookup has a single match.
  AjouterEtat(new TEtatDeconnecte(this));
  AjouterEtat(new TEtatEnCoursDeConnexion(this));
  AjouterEtat(new TEtatConnecte(this));
  AjouterEtat(new TEtatEnCoursDeDeconnexion(this));
  AjouterEtat(new TEtatLogue(this));
  AjouterEtat(new TEtatDelogue(this));
  AjouterEtat(new TEtatBaseChargee(this));
  AjouterEtat(new TEtatActive(this));
  AjouterEtat(new TEtatDesactive(this));
}

bool TMachineAEtatsClientKovalin::PeutAvancer(void*, void*, void*)
{
  // With no IAttente extension registered there is nothing to wait for, so transitions go ahead.
  TRef<IAttente> attente = ExtensionSiRecensee<IAttente>();
  return !attente || !attente->EstEnAttente();
}

TEtatConnexionClientKovalin* TMachineAEtatsClientKovalin::EtatKovalin() const
{
  // Null when there is no current state or it is of a foreign class; each SiPermis operation then
  // does nothing.
  return dynamic_cast<TEtatConnexionClientKovalin*>(EtatCourant());
}

void TMachineAEtatsClientKovalin::Demarrer(IGestionClient* AClient)
{
  FModeConnexion = -1;
  // Set before the base class starts, so that a state entered during the start already finds the
  // client.
  FClient = AClient;
  TMachineAEtatsClient::Demarrer(TrouverEtat<TEtatDeconnecte>());
}

void TMachineAEtatsClientKovalin::Arreter()
{
  // Cleared before the base class stops: a Fermer reached during the stop finds no link and only
  // changes the state.
  FClient = nullptr;
  TMachineAEtatsClient::Arreter();
}

void TMachineAEtatsClientKovalin::EvenementExterne(void* A, void* B, void* C)
{
  // The hook decides whether the event calls for a connection; even then the current state must
  // permit it.
  if (SurEvenementExterne(A, B, C)) ConnecterSiPermis();
}

void TMachineAEtatsClientKovalin::DeconnecterSiPermis(void*, void*, void*)
{
  if (TEtatConnexionClientKovalin* e = EtatKovalin(); e && e->PeutDeconnecter()) PasserDeconnecte();
}

void TMachineAEtatsClientKovalin::PasserDeconnecte() { Passer<TEtatDeconnecte>(); }

void TMachineAEtatsClientKovalin::ConnecterSiPermis()
{
  if (TEtatConnexionClientKovalin* e = EtatKovalin(); e && e->PeutConnecter()) Connecter();
}

void TMachineAEtatsClientKovalin::PasserConnecte() { Passer<TEtatConnecte>(); }

void TMachineAEtatsClientKovalin::FermerSiPermis(void*, void*, void*)
{
  if (TEtatConnexionClientKovalin* e = EtatKovalin(); e && e->PeutFermer()) Fermer();
}

void TMachineAEtatsClientKovalin::PasserEnCoursDeDeconnexion() { Passer<TEtatEnCoursDeDeconnexion>(); }

void TMachineAEtatsClientKovalin::LoguerSiPermis(std::int32_t AValeur, std::int32_t AIndicateur)
{
  if (TEtatConnexionClientKovalin* e = EtatKovalin(); e && e->PeutLoguer(AIndicateur)) Loguer(AValeur, AIndicateur);
}

void TMachineAEtatsClientKovalin::LoguerDepuisInformations()
{
  TRef<IInformationsMachineAEtats> infos = ExtensionSiRecensee<IInformationsMachineAEtats>();
  if (!infos) return;
  // Both writes come before the permission check, so they remain even when the state refuses the
  // login. If GetValeurLogin gives 3, the request becomes LoguerSiPermis(3, 1), and Loguer writes
  // 3 and 1 back.
  infos->SetIndicateurLogin(1);
  infos->SetTexteLogin(infos->GetTexteSource());
  LoguerSiPermis(infos->GetValeurLogin(), 1);
}

void TMachineAEtatsClientKovalin::PasserLogue() { Passer<TEtatLogue>(); }

void TMachineAEtatsClientKovalin::SuiteLogueSiPermis(void* X, void* A, void* B)
{
  if (TEtatConnexionClientKovalin* e = EtatKovalin(); e && e->PeutSuiteLogue()) SurSuiteLogue(X, A, B);
}

void TMachineAEtatsClientKovalin::PasserDelogue() { Passer<TEtatDelogue>(); }
void TMachineAEtatsClientKovalin::PasserBaseChargee() { Passer<TEtatBaseChargee>(); }
bool TMachineAEtatsClientKovalin::EstBaseChargee() { return dynamic_cast<TEtatBaseChargee*>(EtatCourant()) != nullptr; }
bool TMachineAEtatsClientKovalin::EstDeconnecte() { return dynamic_cast<TEtatDeconnecte*>(EtatCourant()) != nullptr; }

void TMachineAEtatsClientKovalin::SuiteBaseChargeeSiPermis(void* X, void* A, void* B)
{
  if (TEtatConnexionClientKovalin* e = EtatKovalin(); e && e->PeutSuiteBaseChargee()) SurSuiteBaseChargee(X, A, B);
}

void TMachineAEtatsClientKovalin::PasserActive() { Passer<TEtatActive>(); }

void TMachineAEtatsClientKovalin::SuiteActiveSiPermis(void* X, void* A, void* B)
{
  if (TEtatConnexionClientKovalin* e = EtatKovalin(); e && e->PeutSuiteActive()) SurSuiteActive(X, A, B);
}

void TMachineAEtatsClientKovalin::PasserDesactive() { Passer<TEtatDesactive>(); }

std::string TMachineAEtatsClientKovalin::Description()
{
  // Stopped is tested before suspended, so a machine that is both reads "Arrêtée". Without a
  // current state the text ends after the dash: "Arrêtée - ".
  const char* etat = !Demarree() ? "Arrêtée" : Suspendue() ? "Suspendue" : "Démarrée";
  return std::string(etat) + " - " + (EtatCourant() ? EtatCourant()->ClassName() : std::string());
}

void TMachineAEtatsClientKovalin::Connecter()
{
  Passer<TEtatEnCoursDeConnexion>();
  TRef<IInformationsMachineAEtats> infos = ExtensionSiRecensee<IInformationsMachineAEtats>();
  if (!infos) return;
  const std::string adresse = infos->GetAdresse();
  const std::int32_t port = infos->GetPort();
  const std::int32_t mode = infos->GetModeConnexion();
  Passer<TEtatEnCoursDeConnexion>();
  // The state has already moved, so anything raised during the activation finds the machine
  // connecting. The port must lie within 0 to 65535, as the cast keeps the low 16 bits: 65616
  // would become 80.
  if (TKvClient* lien = FClient ? FClient->GetClient() : nullptr)
    lien->ActiverVers(adresse, static_cast<std::uint16_t>(port));
  // Recorded even when there was no link to activate; an exception from the activation leaves the
  // previous mode.
  FModeConnexion = mode;
}

void TMachineAEtatsClientKovalin::Fermer()
{
  TKvClient* lien = FClient ? FClient->GetClient() : nullptr;
  // Without an active link no closing event can be expected, so the state is moved by hand; from
  // there both DeconnecterSiPermis and ConnecterSiPermis are permitted.
  if (!lien || !lien->Actif())
  {
    PasserEnCoursDeDeconnexion();
    return;
  }
  // The link's events move the machine on.
  lien->DesactiverCommunication(TypeContexteDesactivation{MDA_Aucun, true}, false);
}

void TMachineAEtatsClientKovalin::Loguer(std::int32_t AValeur, std::int32_t AIndicateur)
{
  TRef<IInformationsMachineAEtats> infos = ExtensionSiRecensee<IInformationsMachineAEtats>();
  if (!infos) return;
  // Written before the callback runs, so that it can read the current value and indicator from the
  // extension. No state changes here: the machine stays in TEtatConnecte until PasserLogue is
  // called, and another permitted login would call FLogin again.
  infos->SetValeurLogin(AValeur);
  infos->SetIndicateurLogin(AIndicateur);
  if (FLogin) FLogin(infos->GetInfosLogin().get());
}
