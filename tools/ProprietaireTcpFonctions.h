// An owner of either form of TCP endpoint made of optional functions, for tests and load
// tools that set only the reports they look at.
#pragma once

#include <functional>

#include "framework/transport/CommunicationTcp.h"

// Forwards each report of a TCP endpoint, client or server, to the std::function member that has
// the override's name with an F added. An empty member makes its override do nothing, so a test
// sets just the callbacks it looks at; the one override that returns a value then returns true.
// The calls are direct, on the thread that delivers the report, and an exception thrown by a
// function goes back to the endpoint. The members are read without a lock: set them before the
// endpoint can call, and keep what they capture alive as long as it may.
struct TProprietaireTcpFonctions : IProprietaireClientTcp, IProprietaireServeurTcp
{
  std::function<void(TCommunicationTcp*)> SurActivationF, SurDesactivationF;
  std::function<void(TCommunicationTcp*, std::int32_t, std::int32_t)> SurConnexionF;
  std::function<void(TCommunicationTcp*, std::int32_t, std::int32_t, const std::string&)> SurDeconnexionF;
  std::function<void(std::int32_t, std::int32_t, std::int32_t, std::int32_t)> SurCommunicationPreteF;
  // The record comes by non-const reference: the function writes straight into the caller's
  // record, and an unset function leaves it as the caller prepared it.
  std::function<void(TCommunicationTcp*, std::int32_t, TEnvoiHostClient&)> OnRemplirInfosHostClientF;
  std::function<void(TCommunicationTcp*, std::int32_t, TEnvoiHostServeur&)> OnRemplirInfosHostServeurF;
  std::function<void(std::int32_t, TEnvoiHostClient&, bool)> OnReceptionHostClientF;
  // The one function whose result is used: it becomes the return value of the override.
  std::function<bool(std::int32_t, const TAdresseSocketIPv4&, TEnvoiHostServeur&)> OnReceptionHostServeurF;
  // The span is a view that owns no bytes: a function that keeps the payload for later must copy
  // it during the call.
  std::function<void(TCommunicationTcp*, const TAdresseSocketIPv4&, std::int32_t, std::int32_t,
                     std::span<const std::uint8_t>)>
      ExecuterOrdreReseauF;
  std::function<void(std::int32_t, std::int32_t)> SurAffectationIdentConnexionF;
  // The last argument is a reference to the caller's error code, so the function can change what
  // the caller sees after the call; unset, the code stays as it was.
  std::function<void(TCommunicationTcp*, TConnexionTcp*, TErrorEvent, std::int32_t&)> SurErreurSocketF;
  std::function<void(TypeGenreChangementTableCommunication, const TypeTableauInfosConnexionsTcp&)>
      SurChangementsClientsConnectesF;
  std::function<void(std::int32_t, std::int32_t)> SurSuppressionInfosDistantF;
  std::function<void(const std::string&)> EcrireJournalEvenementF;

  // The test before the call is needed here and in the overrides below, since calling an empty
  // std::function throws std::bad_function_call.
  void SurActivation(TCommunicationTcp* S) override { if (SurActivationF) SurActivationF(S); }
  void SurDesactivation(TCommunicationTcp* S) override { if (SurDesactivationF) SurDesactivationF(S); }
  void SurConnexion(TCommunicationTcp* S, std::int32_t I, std::int32_t IS) override
  {
    if (SurConnexionF) SurConnexionF(S, I, IS);
  }
  void SurDeconnexion(TCommunicationTcp* S, std::int32_t I, std::int32_t IS, const std::string& N) override
  {
    if (SurDeconnexionF) SurDeconnexionF(S, I, IS, N);
  }
  void SurCommunicationPrete(std::int32_t L, std::int32_t D, std::int32_t SD, std::int32_t SL) override
  {
    if (SurCommunicationPreteF) SurCommunicationPreteF(L, D, SD, SL);
  }
  void OnRemplirInfosHostClient(TCommunicationTcp* S, std::int32_t I, TEnvoiHostClient& H) override
  {
    if (OnRemplirInfosHostClientF) OnRemplirInfosHostClientF(S, I, H);
  }
  void OnRemplirInfosHostServeur(TCommunicationTcp* S, std::int32_t I, TEnvoiHostServeur& H) override
  {
    if (OnRemplirInfosHostServeurF) OnRemplirInfosHostServeurF(S, I, H);
  }
  void OnReceptionHostClient(std::int32_t I, TEnvoiHostClient& H, bool A) override
  {
    if (OnReceptionHostClientF) OnReceptionHostClientF(I, H, A);
  }
  bool OnReceptionHostServeur(std::int32_t I, const TAdresseSocketIPv4& A, TEnvoiHostServeur& H) override
  {
    // There must be an answer even when no function is set: true, so that a test with no interest
    // in this report need not supply one.
    return OnReceptionHostServeurF ? OnReceptionHostServeurF(I, A, H) : true;
  }
  void ExecuterOrdreReseau(TCommunicationTcp* S, const TAdresseSocketIPv4& A, std::int32_t I, std::int32_t Au,
                           std::span<const std::uint8_t> P) override
  {
    if (ExecuterOrdreReseauF) ExecuterOrdreReseauF(S, A, I, Au, P);
  }
  void SurAffectationIdentConnexion(std::int32_t L, std::int32_t I) override
  {
    if (SurAffectationIdentConnexionF) SurAffectationIdentConnexionF(L, I);
  }
  void SurErreurSocket(TCommunicationTcp* S, TConnexionTcp* C, TErrorEvent E, std::int32_t& Code) override
  {
    if (SurErreurSocketF) SurErreurSocketF(S, C, E, Code);
  }
  void SurChangementsClientsConnectes(TypeGenreChangementTableCommunication C,
                                      const TypeTableauInfosConnexionsTcp& I) override
  {
    if (SurChangementsClientsConnectesF) SurChangementsClientsConnectesF(C, I);
  }
  void SurSuppressionInfosDistant(std::int32_t I, std::int32_t IS) override
  {
    if (SurSuppressionInfosDistantF) SurSuppressionInfosDistantF(I, IS);
  }
  void EcrireJournalEvenement(const std::string& L) override
  {
    if (EcrireJournalEvenementF) EcrireJournalEvenementF(L);
  }
};
