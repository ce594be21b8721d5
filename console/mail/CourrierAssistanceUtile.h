// The console's way into the support mail: Lancer gathers what the mail would carry
// (subject, text, and the content of each attachment the user keeps) and hands it to
// the support-mail collector registered in the extension dictionary. The mail form and
// its sending are not part of this console yet: nothing leaves the machine, and without
// a collector the mail is dropped after being prepared.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/ObjetInterfacable.h"

class IAttente;
class IExecuteurRequetesHttp;
class IInformationApplication;
class IPieceJointeCourrierAssistance;

// One attachment as the mail carries it.
struct TypePieceJointePreparee
{
  std::string NomFichier;
  std::string Description;
  std::string Contenu;
};

// A support mail ready to be sent.
class TCourrierAssistancePrepare : public TObjetInterfacable
{
  KV_CLASSE(TCourrierAssistancePrepare, TObjetInterfacable)
  TCourrierAssistancePrepare(IInformationApplication* AInformationApplication, std::string ASujet, std::string ATexte,
                             std::vector<TypePieceJointePreparee> APieces);

  IInformationApplication* InformationApplication() const { return FInformationApplication.get(); }
  const std::string& Sujet() const { return FSujet; }
  const std::string& Texte() const { return FTexte; }
  const std::vector<TypePieceJointePreparee>& Pieces() const { return FPieces; }

private:
  TRef<IInformationApplication> FInformationApplication;
  std::string FSujet;
  std::string FTexte;
  std::vector<TypePieceJointePreparee> FPieces;
};

// Receives the prepared support mails (registered in the extension dictionary).
class IRecueilCourriersAssistance : public virtual IInterface
{
public:
  KV_INTERFACE("{0C4E7B9A-5D21-4F63-9A8E-3B71C2D4E5F6}")
  virtual void Recueillir(TCourrierAssistancePrepare* ACourrier) = 0;
};

// Keeps every prepared mail, in order.
class TRecueilCourriersAssistance : public TObjetInterfacable, public virtual IRecueilCourriersAssistance
{
  KV_CLASSE(TRecueilCourriersAssistance, TObjetInterfacable)
  KV_INTERFACES(IRecueilCourriersAssistance)
  TRecueilCourriersAssistance() : TObjetInterfacable(true) {}

  // IRecueilCourriersAssistance
  void Recueillir(TCourrierAssistancePrepare* ACourrier) override { FCourriers.emplace_back(ACourrier); }

  const std::vector<TRef<TCourrierAssistancePrepare>>& Courriers() const { return FCourriers; }

private:
  std::vector<TRef<TCourrierAssistancePrepare>> FCourriers;
};

class TCourrierAssistanceUtile
{
public:
  TCourrierAssistanceUtile() = delete;

  // Attachments that are offered, available and kept by the user are written out; one
  // that fails to write is left out. Returns the prepared mail.
  static TRef<TCourrierAssistancePrepare> Lancer(IInformationApplication* AInformationApplication,
                                                 IExecuteurRequetesHttp* ASessions, IAttente* AAttente,
                                                 const std::string& ASujet, const std::string& ATexte,
                                                 const std::vector<TRef<IPieceJointeCourrierAssistance>>& APieces);
};
