// The optional text trace of what happens on the relay's TCP connections and to the
// logins that pass through them, journal "EvenementsTCP". The administrator switches
// it on and off; the switch lives in the settings ("Journaux/TracesConnexionsTCP").
// Main thread only, like the events it listens to. A trace failure never reaches
// the connection or login that caused it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/Format.h"
#include "framework/core/ObjetInterfacable.h"

class IDOMDocument;
class TGestionnaireInvocateursMultiples;
class IUtilisateursSessions;
struct TGUID;

class ITraceurEvenementsTcp : public virtual IInterface
{
public:
  KV_INTERFACE("{80346874-B748-4633-9B7C-FADE9A181658}")
  virtual bool EstActif() = 0;
  virtual void Activer() = 0;
  virtual void Desactiver() = 0;
  virtual void Tracer(std::string_view AFormat, TArgs AArguments) = 0;
  virtual void TracerSiActif(std::string_view AFormat, TArgs AArguments) = 0;
};

// A dated text journal: one line per call, written only while active. Its file stays open
// between lines (a connection's greeting writes several); one deleted meanwhile is started
// again, and so is one rotated past the size limit or renamed before a reopening request
// (ReouvertureFichiers.h).
class TJournalEvenementsTcp
{
public:
  TJournalEvenementsTcp(std::string AChemin, std::string AEntete) : FChemin(std::move(AChemin)), FEntete(std::move(AEntete)) {}
  ~TJournalEvenementsTcp() { Fermer(); }
  TJournalEvenementsTcp(const TJournalEvenementsTcp&) = delete;
  TJournalEvenementsTcp& operator=(const TJournalEvenementsTcp&) = delete;
  bool Actif() const { return FActif; }
  void SetActif(bool AActif);
  void Ecrire(const std::string& ALigne);
  const std::string& Chemin() const { return FChemin; }

private:
  void Fermer();

  std::string FChemin;
  std::string FEntete;
  int FFd = -1;
  std::uint64_t FGeneration = 0;  // of the reopening requests, when FFd was opened
  bool FActif = false;
  bool FEnteteEcrit = false;
};

class TTraceurEvenementsTcp : public TObjetInterfacable, public virtual ITraceurEvenementsTcp
{
  KV_CLASSE(TTraceurEvenementsTcp, TObjetInterfacable)
  KV_INTERFACES(ITraceurEvenementsTcp)
  // AParametres (may be absent) holds the switch; ASauverParametres saves it.
  TTraceurEvenementsTcp(const IUtilisateursSessions* ASessions, TGestionnaireInvocateursMultiples& AEvenementsServeur,
                        TGestionnaireInvocateursMultiples& AEvenementsLogin, const std::string& AStrVersion,
                        const std::string& ACheminJournal, IDOMDocument* AParametres,
                        std::function<void()> ASauverParametres);
  ~TTraceurEvenementsTcp() override;

  // ITraceurEvenementsTcp
  bool EstActif() override { return FJournal.Actif(); }
  void Activer() override;
  void Desactiver() override;
  void Tracer(std::string_view AFormat, TArgs AArguments) override;
  void TracerSiActif(std::string_view AFormat, TArgs AArguments) override;

  // "Canal:<MD5 of the name>" [" (name)"] [" (@a.b.c.d)"] [" IntSrc:{GUID}"].
  static std::string DescriptionCanal(const std::string& ANomCanal, bool AAfficherNom, const TGUID& AIdInterlocuteur,
                                      std::uint32_t AAdresseIPv4Hote);
  static std::string DescriptionInterlocuteur(const TGUID& AIdInterlocuteur, const TGUID& AIdSession);

private:
  void SauverInterrupteur();
  // Runs a handler; whatever it raises goes to the exception journal, never to the event's source.
  template <class F>
  void SansEchec(F AFonction)
  {
    try
    {
      AFonction();
    }
    catch (...)
    {
      JournaliserEchecGestionnaire();
    }
  }
  // REQUIRES: called inside a catch block.
  static void JournaliserEchecGestionnaire() noexcept;

  const IUtilisateursSessions* FSessions;
  TGestionnaireInvocateursMultiples& FEvenementsServeur;
  TGestionnaireInvocateursMultiples& FEvenementsLogin;
  TJournalEvenementsTcp FJournal;
  IDOMDocument* FParametres;
  std::function<void()> FSauverParametres;
  std::vector<std::function<void()>> FDesabonnements;
};
