/*
 * Broadcasts server messages to the subscribers of one multicast invoker. The first class holds
 * the invoker, either supplied or built from the service description; the second fetches it for
 * each message and fires it through its trigger interface.
 */
#include "relay/login/NotifieurMessagesServeur.h"

#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/peers/ServiceInvocable.h"

KV_CLASSE_IMPL(TNotifieurMessagesServeur)
KV_CLASSE_IMPL(TNotifieurMessagesEvenementsReseau)

TNotifieurMessagesServeur::TNotifieurMessagesServeur(IInvocateurMultiple* AInvocateur) : TObjetInterfacable(true)
{
  if (AInvocateur)
    FInvocateur = AInvocateur;
  else
  {
    TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<INotificationMessagesServeur>());
    FInvocateur = CreerInvocateurMultiple(d.get(), geiAbandonner);
  }
}

TNotifieurMessagesServeur::~TNotifieurMessagesServeur() = default;

TRef<IInvocateurMultiple> TNotifieurMessagesServeur::GetInvocateur() { return FInvocateur; }

TNotifieurMessagesEvenementsReseau::TNotifieurMessagesEvenementsReseau(INotifieurMessagesServeur* ANotifieur)
    : TObjetInterfacable(true), FNotifieur(ANotifieur)
{
}

void TNotifieurMessagesEvenementsReseau::SignalerMessage(std::int32_t, std::int32_t, std::int32_t, const std::string& AMessage,
                                                          const std::string& ATitre, std::uint32_t AOptions)
{
  if (FDiffusionEnCours || !FNotifieur) return;
  FDiffusionEnCours = true;
  // The guard holds a reference to the member flag, so the flag is lowered on every way out: the
  // early return for a missing invoker, a normal end, or an exception from the broadcast. Left
  // raised, it would drop all later messages.
  struct TFin
  {
    bool& Drapeau;
    ~TFin() { Drapeau = false; }
  } fin{FDiffusionEnCours};
  TRef<IInvocateurMultiple> invocateur = FNotifieur->GetInvocateur();
  if (!invocateur) return;
  TRef<INotificationMessagesServeur> declencheur = Supports<INotificationMessagesServeur>(invocateur->GetDeclencheur());
  // Of the options only the HTML bit reaches subscribers, as a boolean; the three leading integers
  // are ignored.
  if (declencheur) declencheur->SurAjoutMessage(AMessage, ATitre, (AOptions & OMER_FormatHTML) != 0);
}
