#include "framework/peers/IntermediaireServiceCommunication.h"

#include <cstring>

#include "framework/core/Exceptions.h"
#include "framework/core/JournalException.h"
#include "framework/core/OctetsLE.h"
#include "framework/peers/ChiffreurCommunication.h"
#include "framework/peers/Interlocuteur.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/transport/I_Chiffreur.h"

KV_CLASSE_IMPL(TIntermediaireServiceCommunication)
KV_CLASSE_IMPL(TPrmDiffusionServiceCommunication)

namespace
{
// Fixed marks of the older peers' frames and request bodies.
constexpr TGUID MARQUE_TRAME_ANCIENNE = TGUID::Parse("{7ADC2E09-730C-4963-8A5E-92A1C1D75FB8}");
constexpr TGUID MARQUE_REQUETE_ANCIENNE = TGUID::Parse("{1776CAEA-EAFE-41E1-B08C-067413C03608}");

[[noreturn]] void LeverFormat() { throw Exception(LoadResString(InterlocuteurServiceCommunication_RS_FormatIncorrect)); }
[[noreturn]] void LeverInterne() { throw Exception(LoadResString(InterlocuteurServiceCommunication_RS_ErreurInterne)); }

void AjouterOctetsGuid(TBytes& A, const TGUID& G)
{
  std::uint8_t b[16];
  G.VersOctets(b);
  A.insert(A.end(), b, b + 16);
}

// The service's events reach the intermediary while it lives, through the indirect reference.
class TAbonneServiceCommunicationPourIntermediaire : public TObjetInterfacable, public virtual IAbonneServiceCommunication
{
  KV_CLASSE(TAbonneServiceCommunicationPourIntermediaire, TObjetInterfacable)
  KV_INTERFACES(IAbonneSequenceurCommunication, IAbonneServiceCommunication)
  explicit TAbonneServiceCommunicationPourIntermediaire(IReferenceIndirecte<TIntermediaireServiceCommunication>* AReference)
      : TObjetInterfacable(true), FReference(AReference)
  {
  }
  void TraiterFinInitialisation() override {}
  void TraiterOuvertureCanal(TypeCanal, const std::string&) override {}
  void TraiterFermetureCanal(TypeCanal ACanal) override
  {
    if (auto i = Pour(ACanal)) i->Fermer();
  }
  void TraiterReceptionDonnees(TypeCanal ACanal, std::vector<std::uint8_t>& ADonnees) override
  {
    if (auto i = Pour(ACanal)) i->RecevoirTrame(ADonnees);
  }
  void TraiterEnvoiDonnees(TypeCanal ACanal, std::int32_t AIdEchange) override
  {
    if (auto i = Pour(ACanal)) i->TraiterEnvoi(AIdEchange);
  }
  void TraiterDiffusionParametre(TypeCanal ACanal, IInterface* AParametre) override
  {
    if (auto i = Pour(ACanal)) i->TraiterDiffusion(AParametre);
  }
  void TraiterTrace(const std::string&) override {}
  void TraiterErreur(TypeCanal ACanal, const std::string& AErreur) override
  {
    if (ACanal == CanalAucun) return;
    if (auto i = Pour(ACanal)) i->TraiterErreur(AErreur);
  }
  void TraiterArret(std::int32_t) override {}

private:
  TRef<TIntermediaireServiceCommunication> Pour(TypeCanal ACanal)
  {
    TIntermediaireServiceCommunication* i = FReference->Get();
    if (!i || i->Canal() != ACanal) return nullptr;
    return TRef<TIntermediaireServiceCommunication>(i);
  }
  TRef<IReferenceIndirecte<TIntermediaireServiceCommunication>> FReference;
};
KV_CLASSE_IMPL(TAbonneServiceCommunicationPourIntermediaire)
}  // namespace

bool TAbonnesServiceCommunication::Abonner(IAbonneServiceCommunication* AAbonne)
{
  for (const auto& a : FAbonnes)
    if (a.get() == AAbonne) return false;
  FAbonnes.emplace_back(AAbonne);
  return true;
}

bool TAbonnesServiceCommunication::Desabonner(IAbonneServiceCommunication* AAbonne)
{
  for (auto it = FAbonnes.begin(); it != FAbonnes.end(); ++it)
    if (it->get() == AAbonne)
    {
      FAbonnes.erase(it);
      return true;
    }
  return false;
}

void TAbonnesServiceCommunication::Journaliser() noexcept { JournaliserExceptionCourante("TAbonnesServiceCommunication"); }

// ---------------------------------------------------------------------------

TIntermediaireServiceCommunication::TIntermediaireServiceCommunication(IInterlocuteur* AInterlocuteur,
                                                                       IConnecteurServiceCommunication* AConnecteur,
                                                                       TypeCanal ACanal, std::string ANomCanal)
    : TObjetInterfacable(true),
      FInterlocuteur(AInterlocuteur),
      FConnecteur(AConnecteur),
      FCanal(ACanal),
      FNomCanal(std::move(ANomCanal)),
      FChiffreurParDefaut(CreerChiffreurCommunicationDefaut())
{
  if (FConnecteur->GetVersionTrame() == VERSION_TRAME_CANAL_ANCIENNE)
  {
    FIdInterlocuteurLocal = FInterlocuteur->GetIdentifiant();
    FIdPairAncien = TKVFactoryGUID::NouveauGUID();
  }
  FReference = NouveauRef<TReferenceIndirecte<TIntermediaireServiceCommunication>>(this);
  FAbonne = NouveauRef<TAbonneServiceCommunicationPourIntermediaire>(FReference.get());
  FConnecteur->GetAbonnes().Abonner(FAbonne.get());
  FAutoReference = this;
}

TIntermediaireServiceCommunication::~TIntermediaireServiceCommunication()
{
  if (!Ouvert()) return;
  try
  {
    FConnecteur->FermerCanal(FCanal, LoadResString(I_Interlocuteur_RS_CanalFerme));
  }
  catch (...)
  {
    JournaliserExceptionCourante("TIntermediaireServiceCommunication.Destroy");
  }
  Fermer();
}

void TIntermediaireServiceCommunication::LacherAutoReference()
{
  // The last reference may be this one: the object may go with it.
  TRef<TIntermediaireServiceCommunication> r = std::move(FAutoReference);
  FAutoReference = nullptr;
}

void TIntermediaireServiceCommunication::SetCleCanal(const TBytes& ACle)
{
  FChiffreur = CreerChiffreurCommunication(ACle);
  // A channel key is given to a peer that logged in, and taken back at its logout.
  if (FConnecteur && FCanal != CanalAucun) FConnecteur->AuthentifierCanal(FCanal, !ACle.empty());
}

TBytes TIntermediaireServiceCommunication::Chiffrer(const TBytes& AClair, std::int32_t AAutorisations)
{
  IChiffreur* c = (AAutorisations & AUT_ChiffrementParDefaut) ? FChiffreurParDefaut.get() : FChiffreur.get();
  if (!c) throw Exception(LoadResString(ChiffreurCommunication_RS_CleChiffrementNonDefinie));
  return c->Chiffrer(AClair);
}

TBytes TIntermediaireServiceCommunication::Dechiffrer(std::span<const std::uint8_t> AChiffre, std::int32_t AAutorisations)
{
  IChiffreur* c = (AAutorisations & AUT_ChiffrementParDefaut) ? FChiffreurParDefaut.get() : FChiffreur.get();
  if (!c)
  {
    if (AAutorisations & AUT_Notification) return {};
    throw Exception(LoadResString(ChiffreurCommunication_RS_CleChiffrementNonDefinie));
  }
  return c->Dechiffrer(AChiffre);
}

void TIntermediaireServiceCommunication::Transmettre(IIntermediaire*, const TGUID& AIdSource, const TGUID& AIdCible,
                                                     std::int32_t AIdEchange, std::int32_t AAutorisations,
                                                     const TBytes& ADonnees)
{
  if (!Ouvert())
  {
    if (AAutorisations & AUT_RetraitConnectes) return;
    throw Exception(LoadResString(I_Interlocuteur_RS_CanalFerme));
  }
  if (!FChiffreur && (AAutorisations & AUT_Notification) && (AAutorisations & (AUT_CleCanal | AUT_Attribut800000))) return;
  TRef<TIntermediaireServiceCommunication> garde(this);
  TRef<IConnecteurServiceCommunication> connecteur = FConnecteur;
  if (AAutorisations & AUT_Rebouclage)
  {
    auto prm = NouveauRef<TPrmDiffusionServiceCommunication>(AIdCible, AIdSource, AIdEchange,
                                                            AAutorisations & ~AUT_Rebouclage, ADonnees);
    connecteur->DiffuserParametre(FCanal, static_cast<IPrmDiffusionServiceCommunication*>(prm.get()));
    return;
  }
  TBytes trame;
  const std::int32_t version = connecteur->GetVersionTrame();
  if (version == VERSION_TRAME_CANAL)
  {
    TBytes clair;
    clair.reserve(ADonnees.size() + 32);
    clair = ADonnees;
    AjouterOctetsGuid(clair, AIdSource);
    AjouterOctetsGuid(clair, AIdCible);
    const TBytes chiffre = Chiffrer(clair, AAutorisations);
    trame.reserve(ENTETE_TRAME_CANAL + chiffre.size());
    AjouterU32LE(trame, VERSION_TRAME_CANAL);
    AjouterU32LE(trame, static_cast<std::uint32_t>(AAutorisations));
    AjouterU32LE(trame, static_cast<std::uint32_t>(AIdEchange));
    AjouterU32LE(trame, static_cast<std::uint32_t>(chiffre.size()));
    trame.insert(trame.end(), chiffre.begin(), chiffre.end());
  }
  else if (version == VERSION_TRAME_CANAL_ANCIENNE)
  {
    TBytes corps;
    std::uint8_t reponse = 0;
    if (AAutorisations & AUT_DeclarationConnectes)
    {
      // The older peer declares nothing: it is seen at once as one endpoint of its own.
      TypeInfoInterlocuteursConnectesPortableEtDeclarant d;
      d.IdInterlocuteurDeclarant = FIdPairAncien;
      TypeInfoInterlocuteurConnectePortable e;
      e.Identifiant = e.IdCible = e.IdInterlocuteurOrig = FIdPairAncien;
      d.InfoConnectes.push_back(e);
      TRef<IInterlocuteur> interlocuteur = FInterlocuteur;
      if (interlocuteur)
        interlocuteur->Transmettre(this, FIdPairAncien, AIdCible, AIdEchange, AAutorisations, EcrireInfoConnectesPortable(d));
      return;
    }
    if (AAutorisations & AUT_RetraitConnectes) return;
    if (AAutorisations & AUT_Requete)
    {
      FIdSourceDerniereRequete = AIdSource;
      AjouterOctetsGuid(corps, MARQUE_REQUETE_ANCIENNE);
      corps.insert(corps.end(), ADonnees.begin(), ADonnees.end());
    }
    else if (AAutorisations & AUT_Reponse)
    {
      // [status][length][payload] becomes [length][status][3 filler bytes][payload].
      if (ADonnees.size() < 5) LeverInterne();
      corps.insert(corps.end(), ADonnees.begin() + 1, ADonnees.begin() + 5);
      corps.push_back(ADonnees[0]);
      corps.insert(corps.end(), 3, 0);
      corps.insert(corps.end(), ADonnees.begin() + 5, ADonnees.end());
      reponse = 1;
    }
    else
      LeverInterne();
    const TBytes chiffre = Chiffrer(corps, AAutorisations | AUT_ChiffrementParDefaut);
    AjouterU32LE(trame, VERSION_TRAME_CANAL_ANCIENNE);
    AjouterU32LE(trame, static_cast<std::uint32_t>(AAutorisations));
    AjouterU32LE(trame, static_cast<std::uint32_t>(AIdEchange));
    AjouterU32LE(trame, static_cast<std::uint32_t>(chiffre.size()));
    trame.push_back(reponse);
    trame.insert(trame.end(), 3, 0);
    AjouterOctetsGuid(trame, MARQUE_TRAME_ANCIENNE);
    trame.insert(trame.end(), chiffre.begin(), chiffre.end());
  }
  else
    LeverInterne();
  connecteur->EnvoyerDonnees(FCanal, trame, (AAutorisations & AUT_FermetureNegociee) ? -1 : AIdEchange);
}

void TIntermediaireServiceCommunication::RecevoirTrame(const TBytes& ATrame)
{
  TRef<TIntermediaireServiceCommunication> garde(this);
  if (FRienRecu)
  {
    FRienRecu = false;
    LacherAutoReference();
  }
  try
  {
    LireTrame(ATrame);
  }
  catch (const std::exception& e)
  {
    // A frame that cannot be read, or that its endpoint refuses, ends the channel.
    if (Ouvert())
    {
      try
      {
        FConnecteur->FermerCanal(FCanal, e.what());
      }
      catch (...)
      {
        JournaliserExceptionCourante("TIntermediaireServiceCommunication.RecevoirTrame");
      }
      Fermer();
    }
  }
}

void TIntermediaireServiceCommunication::LireTrame(const TBytes& ATrame)
{
  const std::int32_t version = FConnecteur ? FConnecteur->GetVersionTrame() : 0;
  if (ATrame.size() < 4 || LireI32LE(ATrame.data()) != version) LeverFormat();
  TGUID source, cible;
  std::int32_t autorisations = 0, echange = 0;
  TBytes corps;
  if (version == VERSION_TRAME_CANAL)
  {
    if (ATrame.size() < ENTETE_TRAME_CANAL) LeverFormat();
    autorisations = LireI32LE(ATrame.data() + 4);
    echange = LireI32LE(ATrame.data() + 8);
    const std::uint32_t l = LireU32LE(ATrame.data() + 12);
    if (ATrame.size() - ENTETE_TRAME_CANAL != l) LeverFormat();
    TBytes clair = Dechiffrer(std::span(ATrame).subspan(ENTETE_TRAME_CANAL), autorisations);
    if (clair.empty()) return;
    if (clair.size() < 32) LeverFormat();
    const std::size_t n = clair.size() - 32;
    source = TGUID::DepuisOctets(clair.data() + n);
    cible = TGUID::DepuisOctets(clair.data() + n + 16);
    clair.resize(n);
    corps = std::move(clair);
  }
  else if (version == VERSION_TRAME_CANAL_ANCIENNE)
  {
    if (ATrame.size() < ENTETE_TRAME_CANAL_ANCIENNE) LeverFormat();
    autorisations = LireI32LE(ATrame.data() + 4) | AUT_ChiffrementParDefaut;
    echange = LireI32LE(ATrame.data() + 8);
    const std::uint32_t l = LireU32LE(ATrame.data() + 12);
    if (ATrame.size() - ENTETE_TRAME_CANAL_ANCIENNE != l) LeverFormat();
    const bool reponse = ATrame[16] != 0;
    TBytes clair = Dechiffrer(std::span(ATrame).subspan(ENTETE_TRAME_CANAL_ANCIENNE), autorisations);
    source = FIdPairAncien;
    if (reponse)
    {
      autorisations |= AUT_Reponse;
      cible = FIdSourceDerniereRequete;
      if (clair.size() < 5) LeverFormat();
      // [length][status][3 filler bytes][payload] back to [status][length][payload].
      corps.push_back(clair[4]);
      corps.insert(corps.end(), clair.begin(), clair.begin() + 4);
      if (clair.size() > 8) corps.insert(corps.end(), clair.begin() + 8, clair.end());
    }
    else
    {
      autorisations |= AUT_Requete;
      cible = FIdInterlocuteurLocal;
      if (clair.size() < 16) LeverFormat();
      corps.assign(clair.begin() + 16, clair.end());
    }
  }
  else
    LeverFormat();
  TRef<IInterlocuteur> interlocuteur = FInterlocuteur;
  if (interlocuteur) interlocuteur->Transmettre(this, source, cible, echange, autorisations, corps);
}

void TIntermediaireServiceCommunication::TraiterEnvoi(std::int32_t AIdEchange)
{
  if (AIdEchange != -1 || !Ouvert()) return;
  TRef<TIntermediaireServiceCommunication> garde(this);
  FConnecteur->FermerCanal(FCanal, LoadResString(InterlocuteurServiceCommunication_RS_FermetureNegociee));
  Fermer();
}

void TIntermediaireServiceCommunication::TraiterDiffusion(IInterface* AParametre)
{
  auto prm = Supports<IPrmDiffusionServiceCommunication>(TRef<IInterface>(AParametre));
  if (!prm) return;
  TRef<TIntermediaireServiceCommunication> garde(this);
  TBytes donnees = prm->GetDonnees();
  prm->SetDonnees({});
  try
  {
    TRef<IInterlocuteur> interlocuteur = FInterlocuteur;
    if (interlocuteur)
      interlocuteur->Transmettre(this, prm->GetIdSource(), prm->GetIdCible(), prm->GetIdEchange(), prm->GetAutorisations(),
                                 donnees);
  }
  catch (...)
  {
    // A looped-back message has no sender left to answer: it is journalled.
    JournaliserExceptionCourante("TIntermediaireServiceCommunication.TraiterDiffusion");
  }
}

void TIntermediaireServiceCommunication::TraiterErreur(const std::string& AErreur)
{
  TRef<IInterlocuteur> interlocuteur = FInterlocuteur;
  if (interlocuteur) interlocuteur->GetAbonnes().PourChacun([&](IAbonneInterlocuteur& A) { A.SurErreur(interlocuteur.get(), AErreur); });
}

void TIntermediaireServiceCommunication::Fermer()
{
  if (!Ouvert()) return;
  TRef<TIntermediaireServiceCommunication> garde(this);
  FCanal = CanalAucun;
  if (FConnecteur) FConnecteur->GetAbonnes().Desabonner(FAbonne.get());
  FReference->Set(nullptr);
  TRef<IInterlocuteur> interlocuteur = std::move(FInterlocuteur);
  FInterlocuteur = nullptr;
  if (interlocuteur)
  {
    try
    {
      IIntermediaire* moi = this;
      if (auto* reel = dynamic_cast<TInterlocuteur*>(interlocuteur.get()); reel && reel->EstRoutable())
        reel->RetirerConnectesPar(moi);
      else if (interlocuteur->EstRoutable())
        interlocuteur->RetirerConnectes(interlocuteur->GetInfosConnectes(nullptr, false), moi);
    }
    catch (...)
    {
      JournaliserExceptionCourante("TIntermediaireServiceCommunication.Fermer");
    }
    if (FRienRecu)
    {
      const std::string m = LoadResString(InterlocuteurServiceCommunication_RS_ConnexionRejetee);
      interlocuteur->GetAbonnes().PourChacun([&](IAbonneInterlocuteur& A) { A.SurErreur(interlocuteur.get(), m); });
    }
  }
  LacherAutoReference();
}
