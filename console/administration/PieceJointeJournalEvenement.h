// Attachments of a support mail, and the one that carries the relay's event journal.
#pragma once

#include <string>

#include "framework/administration/AdminServeurJournalEvenement.h"
#include "framework/application/I_SourceJournalEvenements.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ResourceStrings.h"

class TStream;

KV_RESOURCESTRING(PieceJointeJournalEvenement_RS_Description, "le journal d'évènements")
KV_RESOURCESTRING(PieceJointeJournalEvenement_RS_NomFichier, "JournalEvenements")

class IPieceJointeCourrierAssistance : public virtual IInterface
{
public:
  KV_INTERFACE("{302A5831-A0CB-4953-A5AE-A337671DF5FC}")
  // The user keeps it (its check box is ticked).
  virtual bool GetSelectionnee() = 0;
  virtual void SetSelectionnee(bool AValeur) = 0;
  virtual bool EstDisponible() = 0;
  virtual bool EstProposee() = 0;
  virtual std::string GetDescription() = 0;
  virtual std::string GetNomFichier() = 0;
  // False, with nothing written, when the content cannot be produced.
  virtual bool Ecrire(TStream& AFlux) = 0;
};

class TPieceJointeJournalEvenement : public TObjetInterfacable, public virtual IPieceJointeCourrierAssistance
{
  KV_CLASSE(TPieceJointeJournalEvenement, TObjetInterfacable)
  KV_INTERFACES(IPieceJointeCourrierAssistance)
  explicit TPieceJointeJournalEvenement(IAdminJournalEvenement* AJournal);
  // A journal read through a source of this process.
  explicit TPieceJointeJournalEvenement(ISourceJournalEvenements* ASource);
  // A journal read beforehand (a relay's, over its administration channel); nil: none.
  explicit TPieceJointeJournalEvenement(TRef<IDOMDocument> ADocument);
  bool GetSelectionnee() override { return FSelectionnee; }
  void SetSelectionnee(bool AValeur) override { FSelectionnee = AValeur; }
  bool EstDisponible() override { return true; }
  bool EstProposee() override { return true; }
  std::string GetDescription() override;
  std::string GetNomFichier() override;
  bool Ecrire(TStream& AFlux) override;

private:
  TRef<IAdminJournalEvenement> FJournal;
  TRef<ISourceJournalEvenements> FSource;
  TRef<IDOMDocument> FDocument;
  bool FSelectionnee = true;
};
