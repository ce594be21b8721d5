// What the stand-in publisher and the test process of the two-process publication run
// share: the test base of groups with its instantiator, the publisher's service, and
// the command packets both sides read.
#pragma once

#include <string>
#include <vector>

#include "framework/core/BinaryFormatter.h"
#include "framework/core/ServiceDeclare.h"
#include "framework/database/net/CallbackFinFabricationFlux.h"
#include "framework/database/net/Commandes.h"
#include "framework/database/net/GestionDonneesAnnexesNetBase.h"
#include "framework/database/net/InstanciateurBase.h"
#include "framework/database/net/ListeNetFormatterClass.h"
#include "framework/peers/Interlocuteur.h"
#include "tests/framework/database/net/BaseTransTemoin.h"

class IServicePublieurEssai : public virtual IInterface
{
public:
  KV_INTERFACE("{0A6C92E4-3F51-4B7D-8E20-D5B19C47A368}")
  // Gives the caller's channel a key and returns it.
  virtual TBytes DonnerCle() = 0;
  // The published base's file image, through the end-of-stream callback.
  virtual void FabriquerFlux(const TRef<ICallbackFinFabricationFlux>& ACallback) = 0;
  // Creates a group in the published base and notifies the copies of the command.
  virtual void Creer(const std::string& ANom) = 0;
  // The same command notified by the publisher's other endpoint, which publishes nothing.
  virtual void CreerParIntrus(const std::string& ANom) = 0;
  // The groups' names in ident order, one a line.
  virtual std::string Noms() = 0;
  // The message of publishing a second base, empty when it was accepted.
  virtual std::string PublierSeconde() = 0;
  // What the copy service of the other endpoint received, one call a line: member's
  // ident, name, group, sponsor, then the group number, the genre and the target.
  virtual std::string RecusCopie() = 0;
  // The exclusive use the other endpoint's tables report: the server's, and this
  // caller holding it. Let through in exclusive use.
  virtual void DefinirModeExclusif(bool AServeur, bool AClient) = 0;
};
KV_SERVICE(IServicePublieurEssai, IInterface, (DonnerCle), (FabriquerFlux, "ACallback"), (Creer, "ANom"),
           (CreerParIntrus, "ANom"), (Noms), (PublierSeconde), (RecusCopie),
           (DefinirModeExclusif, "AServeur", "AClient"))
KV_SERVICE_IMPL_INLINE(IServicePublieurEssai)

// The publisher's published endpoint and its intruder.
inline constexpr std::int32_t FONCTIONS_BASE_PUBLIEE = 0x4;

namespace pbe
{
class TPersonnalisationEssai : public TObjetInterfacable, public virtual IPersonnalisationApplicationNetBase
{
public:
  KV_INTERFACES(IPersonnalisationApplicationNetBase)
  using Heritee = TObjetInterfacable;
  TPersonnalisationEssai() : TObjetInterfacable(true) {}
  TypeVersion VersionProgramme() override { return {3, 1, 0, 0}; }
  TypeProduitKovalin Produit() override { return PKV_CSTEST; }
  TypeGenreApplicationKovalin GenreApplication() override { return GAI_ServeurDonnees; }
  TypePaysDistribution PaysDistribution() override { return FRANCE; }
  std::string FormaterVersion(const TypeVersion& AVersion) override { return AVersion.EnChaine(); }
};

// The test base of groups, members and parameters with transactions, on a file; each
// base gets the endpoint given for it, the instantiator finds publication endpoints
// through APoint.
class TInstanciateurEcole : public TCustomInstanciateurBase
{
public:
  using Heritee = TCustomInstanciateurBase;
  explicit TInstanciateurEcole(TRef<IInterlocuteur> APoint) : TCustomInstanciateurBase(nullptr, nullptr, nullptr), FPoint(std::move(APoint))
  {
  }
  TRef<bft::TAsymFixe> Asym = NouveauRef<bft::TAsymFixe>();

  TPaireBase InstancierSur(TRef<IInterlocuteur> AInterlocuteur)
  {
    TPaireBase p;
    auto bx = std::make_unique<btt::TBaseXiEcoleTrans>();
    bx->Construire();
    p.Base.reset(Nouveau<btt::TNetBaseEcoleTrans>(0, bx.get(), 0, TRef<IPersonnalisationNetBase>(this),
                                                  NouveauRef<TPersonnalisationEssai>()));
    p.BaseXi = std::move(bx);
    p.Base->Initialiser();
    p.Base->AppliquerVersion(p.Base->VersionProgramme(), false);
    p.Base->SetInterlocuteur(std::move(AInterlocuteur));
    return p;
  }
  TPaireBase Instancier() override
  {
    return InstancierSur(NouveauRef<TInterlocuteur>(FONCTIONS_BASE_PUBLIEE, nullptr, nullptr, false));
  }
  TRef<IFichierNetBase> CreerFichier(TNetBase* ABase) override
  {
    return NouveauRef<TFichierNetBase>(static_cast<IBaseFichierNet*>(ABase), ".kvb");
  }
  TRef<IListeNetFormatterClass> ListeNetFormatterClass() override
  {
    return NouveauRef<TListeNetFormatterClassFixe>(Asym, bft::TFormatTest::Instance(),
                                                   std::vector<TNetFormatterClass>{bft::TFormatTest::Instance()});
  }
  IInterlocuteur* InterlocuteurInstanciateur() override { return FPoint.get(); }

private:
  TRef<IInterlocuteur> FPoint;
};

// What calls on the other endpoint carry: its exclusive use and consultation checks,
// on a base of tables of their own (no table: the calls change nothing).
class TBaseXiModes : public TBaseXi
{
public:
  void CreerTables() override {}
};

class TModeExclusifEssai : public TObjetInterfacable, public virtual IConsultationEtatModeExclusif
{
public:
  KV_INTERFACES(IConsultationEtatModeExclusif)
  using Heritee = TObjetInterfacable;
  TModeExclusifEssai() : TObjetInterfacable(true) {}
  bool GetModeExclusifServeur() override { return Serveur; }
  bool GetModeExclusifClient() override { return Client; }
  bool Serveur = false, Client = false;
};

class TConsultationEssai : public TObjetInterfacable, public virtual IFournisseurModeConsultation
{
public:
  KV_INTERFACES(IFournisseurModeConsultation)
  using Heritee = TObjetInterfacable;
  TConsultationEssai() : TObjetInterfacable(true) {}
  bool EnModeConsultation() override { return false; }
};

class TAppelsModes : public TObjetInterfacable, public virtual IAppelsNetBase
{
public:
  KV_INTERFACES(IAppelsNetBase)
  using Heritee = TObjetInterfacable;
  TAppelsModes() : TObjetInterfacable(true)
  {
    FBase.Construire();
    FBase.Extensions().AjouterExtension(IConsultationEtatModeExclusif::IID, Exclusif.get());
  }
  ~TAppelsModes() override { FBase.Extensions().SupprimerExtension(IConsultationEtatModeExclusif::IID); }
  TBaseXi* BaseXiAppels() override { return &FBase; }
  std::uint32_t ValeurAnnexeAppel() override { return 0; }
  void DebutAppel() override {}
  void FinAppel() override {}
  TRef<TModeExclusifEssai> Exclusif = NouveauRef<TModeExclusifEssai>();

private:
  TBaseXiModes FBase;
};

inline tcs::TTableGroupes* Groupes(const TPaireBase& ABase) { return static_cast<btt::TBaseXiEcoleTrans*>(ABase.BaseXi.get())->Groupes; }

// One "MA" command for each of ANumeros, as the base journal writes them.
inline TBytes Paquet(const TPaireBase& ABase, const std::vector<std::uint32_t>& ANumeros)
{
  TMemoryStream flux;
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  TPossede<TNetFormatter> net(bft::TFormatTest::Instance()->CreerSurFormateur(f.get(), nullptr));
  for (std::uint32_t n : ANumeros)
    net->EcrireCommande(
        NouveauRef<TCommandeModificationArticleElementaire>(*static_cast<btt::TNetBaseEcoleTrans*>(ABase.Base.get())->NetGroupes(), 0, n)
            .get());
  return flux.ToBytes();
}

inline std::string Ligne(std::uint32_t AIdent, const std::string& ANom, std::uint32_t AGroupe, std::uint32_t AParrain,
                         std::uint32_t ANumeroGroupe, int AGenre, std::uint32_t ACible)
{
  return std::to_string(AIdent) + " " + ANom + " " + std::to_string(AGroupe) + " " + std::to_string(AParrain) + " " +
         std::to_string(ANumeroGroupe) + " " + std::to_string(AGenre) + " " + std::to_string(ACible) + "\n";
}

inline std::string Noms(const TPaireBase& ABase)
{
  std::string r;
  for (std::uint32_t n : Groupes(ABase)->ListeNumerosParIdent()) r += Groupes(ABase)->Ligne(n)->Nom + "\n";
  return r;
}
}  // namespace pbe
