/*
 * Publishes the security service of the relay's TCP server to the consoles and clears its
 * blacklist. The proxy is built from a description that marks some methods with special
 * authorisations, and the clearing turns a failure into a message for the console.
 */
#include "relay/login/ServiceSecuriteServeurTCP.h"

#include "framework/peers/ServiceInvocable.h"
#include "framework/transport/I_KvClientServeur.h"

KV_CLASSE_IMPL(TServiceSecuriteServeurTCP)

TServiceSecuriteServeurTCP::TServiceSecuriteServeurTCP(TListeProxiesServicesInvocables* AListeProxies,
                                                       IAccesseurLectureSessionCourante* AAccesseurSessionCourante,
                                                       IServeur* AServeur, IBlackListageServeurTCP* ABlackListage,
                                                       IAdminJournalEvenement* AJournal)
    : TServiceInvocableAvecSession(AListeProxies, AAccesseurSessionCourante),
      FServeur(AServeur),
      FBlackListage(ABlackListage),
      FJournal(AJournal)
{
}

TServiceSecuriteServeurTCP::~TServiceSecuriteServeurTCP() = default;

TRef<IInfoServiceInvocable> DescriptionServiceSecuriteServeurTCP()
{
  TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<IServiceSecuriteServeurTCP>());
  // Methods are looked up by text: renaming one in the interface means changing its string here
  // too, which the compiler will not point out.
  for (const char* methode : {"GetListePostesConnectes", "GetDatesSaturation", "GetParametres"})
    d->TrouverMethode(methode)->SetAutorisationsSpeciales(0x1100);
  // 0x1100 is 0x1000 + 0x100, so the level shares the bit 0x100 with the listings but lacks
  // 0x1000.
  d->TrouverMethode("GetNiveauSecurite")->SetAutorisationsSpeciales(0x100);
  return d;
}

void TServiceSecuriteServeurTCP::DefinirProxies()
{
  RecenserProxy(NouveauRef<TProxyGeneriqueServiceInvocable>(DescriptionServiceSecuriteServeurTCP().get()).get());
}

void TServiceSecuriteServeurTCP::EffacerBlackList()
{
  try
  {
    if (FBlackListage) FBlackListage->EffacerBlackList();
    // Comes after the clearing, so a clearing that throws leaves no success event.
    if (FJournal)
      FJournal->AjouterEvenement({"HIST", "SECURITE"}, 0,
                                 LoadResString(ImplServiceApp_SecuriteServeurTCP_RS_SuccesEffacerBlackList));
  }
  catch (const std::exception& e)
  {
    // The cause's text fills the message's %s; what does not derive from std::exception passes
    // through unchanged.
    throw Exception(ImplServiceApp_SecuriteServeurTCP_RS_EchecEffacerBlackList_S, {std::string(e.what())});
  }
}
