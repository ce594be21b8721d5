// The interchangeable components of one sending of mails: the method that sends
// them, the converter from composed HTML mails to SMTP mails, and the optional send
// guard. They travel together in TypeParametresEmail.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/core/Interfaces.h"
#include "framework/mail/Type_CourrierSmtp.h"
#include "framework/mail/Type_NomEtAdresseEMail.h"

class IProgression;
class IResultat;
class TCourrierHtml;
class TCustomTraceur;

// The mails of one sending, owned by the batch sender.
using TListeCourriersHtml = std::vector<std::unique_ptr<TCourrierHtml>>;

class ICallbackEMail : public virtual IInterface
{
public:
  KV_INTERFACE("{149053CA-C0B6-4DBD-970D-5B08CA2F3704}")
  virtual void SurFinEnvoi(IResultat* AResultat, const std::string& ATrace) = 0;
};

class IMethodeEnvoiEMail : public virtual IInterface
{
public:
  KV_INTERFACE("{FFE91A49-CAE6-40B0-9B7D-AE6BBDB2EC1A}")
  // APrioritaire may be ignored by a method. ACallback: nil, or told at the end.
  virtual TRef<IResultat> Envoyer(const TypeCourriersSmtp& ACourriers, ICallbackEMail* ACallback,
                                  bool APrioritaire) = 0;
  // A sender the method imposes; empty name and address: none.
  virtual TypeNomEtAdresseEMail GetExpediteur() = 0;
  virtual bool EstDisponible() = 0;
  virtual void DemanderInterruption(const std::string& ARaison) = 0;
  // Both used by the next Envoyer; nil for none. The tracer is not owned.
  virtual void SetProgression(IProgression* AProgression) = 0;
  virtual void SetTraceur(TCustomTraceur* ATraceur) = 0;
};

class IConvertisseurEMail : public virtual IInterface
{
public:
  KV_INTERFACE("{66B23102-31BF-47B3-9B2F-9743944DCC2B}")
  virtual TypeCourriersSmtp Convertir(const TListeCourriersHtml& ACourriers, const TypeNomEtAdresseEMail& AExpediteur,
                                      bool AInhiberCopie) = 0;
};

class IProtectionEnvoi : public virtual IInterface
{
public:
  KV_INTERFACE("{4135A525-A2B4-4F97-949E-576D42896ECA}")
  // May the mails given by SetCourriers be sent.
  virtual bool Autoriser() = 0;
  // Borrowed until the next call; nil forgets them.
  virtual void SetCourriers(const TListeCourriersHtml* ACourriers) = 0;
};
