/*
 * Carries a service notification or a callback's answer as a modification command. Writing and
 * reading take the same fields in the same order, the target's name first. When the command is
 * applied, its target block gives it the service context and calls Delivrer, which checks the
 * recipients and then goes to the event manager or to the response manager, as the authorisation
 * bits say.
 */
#include "framework/database/net/CommandeNotification.h"

#include <algorithm>

#include "framework/core/JournalException.h"
#include "framework/database/ExceptionsNet.h"
#include "framework/database/net/ParametresBase.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/peers/GestionnaireReponsesServicesInvocables.h"
#include "framework/peers/ServiceInvocable.h"

KV_CLASSE_IMPL_COMPLET(TCommandeNotification, &KvCreerObjet<TCommandeNotification>, &DeclarerMetaInfoCommande<TCommandeNotification>)
KV_DECLARER_META_INFO(TCommandeNotification)

TRef<IMetaInfo> TCommandeNotification::MetaInfoAlias()
{
  return TSingletonMetaInfo::GetMetaInfo(TGUID::Parse("{5F6D5B7A-1ABB-449E-8317-69ADDCC5DD77}"), "NO");
}

TCommandeNotification::TCommandeNotification(TCustomNetDonnee& ACible, const TGUID& AIdService, std::uint32_t AIndiceMethode,
                                             TBytes AParametres, TBytes ADonneesAnnexes, std::uint32_t AAutorisations,
                                             std::vector<TGUID> ADestinataires, std::uint32_t AIdEchange)
    : FIdService(AIdService),
      FIndiceMethode(AIndiceMethode),
      FParametres(std::move(AParametres)),
      FDonneesAnnexes(std::move(ADonneesAnnexes)),
      FAutorisations(AAutorisations),
      FDestinataires(std::move(ADestinataires)),
      FIdEchange(AIdEchange)
{
  // FCible belongs to the base class, so it is set here and not in the initialiser list. Only the
  // address is kept: the block must outlive the command.
  FCible = &ACible;
}

void TCommandeNotification::SerialiserFichierCommandes(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  EcrireCible(AFormateur, AFormat);
  AFormateur->WriteGUID(FIdService);
  AFormateur->WriteInteger(static_cast<std::int32_t>(FIndiceMethode));
  AFormateur->WriteBytes(FParametres);
  AFormateur->WriteBytes(FDonneesAnnexes);
  AFormateur->WriteInteger(static_cast<std::int32_t>(FAutorisations));
  AFormateur->WriteInteger(static_cast<std::int32_t>(FDestinataires.size()));
  for (const TGUID& d : FDestinataires) AFormateur->WriteGUID(d);
  AFormateur->WriteInteger(static_cast<std::int32_t>(FIdEchange));
}

void TCommandeNotification::DeserialiserFichierCommandes(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  LireCible(AFormateur, AFormat);
  FIdService = AFormateur->ReadGUID();
  FIndiceMethode = static_cast<std::uint32_t>(AFormateur->ReadInteger());
  FParametres = AFormateur->ReadBytes();
  FDonneesAnnexes = AFormateur->ReadBytes();
  FAutorisations = static_cast<std::uint32_t>(AFormateur->ReadInteger());
  const std::int32_t k = AFormateur->ReadInteger();
  TStream* flux = AFormateur->GetStream();
  // A recipient takes 16 bytes: 3 of them need 48 bytes left, and with 40 left the command is
  // refused before anything is reserved. The product is made in 64 bits so that a large count
  // cannot wrap round.
  if (k < 0 || (flux && static_cast<std::int64_t>(k) * 16 > flux->Restant()))
    throw EExceptionLectureFichier(ErreurNet(LoadResString(Commandes_RS_CommandeTronquee)));
  FDestinataires.clear();
  FDestinataires.reserve(static_cast<std::size_t>(k));
  for (std::int32_t i = 0; i < k; ++i) FDestinataires.push_back(AFormateur->ReadGUID());
  FIdEchange = static_cast<std::uint32_t>(AFormateur->ReadInteger());
}

void TCommandeNotification::Delivrer(IContexteServicesBase& AContexte)
{
  const TGUID local = AContexte.IdInterlocuteurLocal();
  // An empty list of recipients therefore delivers to nobody.
  if (std::find(FDestinataires.begin(), FDestinataires.end(), local) == FDestinataires.end()) return;
  const auto autorisations = static_cast<std::int32_t>(FAutorisations);
  // This bit is tested first: a command with both bits set goes out as a notification only, and
  // one with neither does nothing.
  if (autorisations & AUT_Notification)
  {
    // Replayed from the commands of a call: as from that call's sender.
    TGestionnaireInvocateursMultiplesCS* gestionnaire = AContexte.GestionnaireEvenements();
    if (!gestionnaire) return;
    try
    {
      // The source comes from SetAppel, not from the stream, so SetAppel has to be called before
      // delivery. Only an unregistered service is caught below; other exceptions reach the caller.
      gestionnaire->InvoquerService(FIdService, static_cast<std::int32_t>(FIndiceMethode), FParametres, FDonneesAnnexes,
                                    AContexte.GestionDonneesAnnexes(), AContexte.ContexteSerialisation(),
                                    {FAppel.IdSource, autorisations});
    }
    catch (const EProxyNonRecense_GraveNePasIgnorer&)
    {
      // The notification's service is not registered in this process: nobody here listens to it.
      JournaliserExceptionCourante("TCommandeNotification.Delivrer");
    }
    return;
  }
  if (autorisations & AUT_Rappel)
  {
    IGestionnaireReponsesServicesInvocables* reponses = AContexte.GestionnaireReponses();
    if (!reponses) return;
    // This index, which travels as Int32 -1, names no method: it ends the exchange instead of
    // passing on an answer.
    if (FIndiceMethode == 0xFFFFFFFFu)
      reponses->Terminer(static_cast<std::int32_t>(FIdEchange), false, {});
    else
      reponses->TransmettreReponse(static_cast<std::int32_t>(FIdEchange), static_cast<std::int32_t>(FIndiceMethode),
                                   AContexte.ContexteSerialisation(), FParametres, {FAppel.IdSource, autorisations});
  }
}

TRef<IResultat> TNetDonneeNotification::TraiterCommande(TCommandeModification* ACommande)
{
  auto* c = dynamic_cast<TCommandeNotification*>(ACommande);
  if (!c) return TCustomNetDonnee::TraiterCommande(ACommande);
  // Without a context the command is dropped, and the empty result reports no error.
  if (FContexte) c->Delivrer(*FContexte);
  return {};
}
