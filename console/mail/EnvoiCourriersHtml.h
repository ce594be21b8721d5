// The batch sender of HTML mails: the mails of one sending are created here, with their
// boundaries, Message-IDs and mailer name, then sent together once: the settings'
// guard checks their recipients, the converter turns them into SMTP mails and the
// method sends these. Refusals (incomplete settings, no mail, the guard) come back as
// error results; nothing is sent then. A second sending of the same batch raises.
// GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/mail/CourrierHtml.h"
#include "framework/core/ResourceStrings.h"
#include "framework/mail/I_MethodeEnvoiEMail.h"

struct TypeParametresEmail;

KV_RESOURCESTRING(EnvoiCourriersHtml_RS_Reentrance, "Erreur interne (réentrance)")
KV_RESOURCESTRING(EnvoiCourriersHtml_RS_AucunCourrier, "Il n'y a aucun courrier électronique à envoyer.")
KV_RESOURCESTRING(EnvoiCourriersHtml_RS_EnvoiHorsKovalin,
                  "L'envoi de courriers électroniques à des adresses hors Kovalin a été annulé.")

class TEnvoiCourriersHtml
{
public:
  // ANomProduitEtVersion names the mailer, or ANomGeneriqueProduit when empty; the
  // generic name also goes into the Message-IDs, with the computer's full name.
  TEnvoiCourriersHtml(std::string_view ANomGeneriqueProduit, std::string_view ANomProduitEtVersion,
                      bool AInhiberCopieCourrier);
  ~TEnvoiCourriersHtml();
  TEnvoiCourriersHtml(const TEnvoiCourriersHtml&) = delete;
  TEnvoiCourriersHtml& operator=(const TEnvoiCourriersHtml&) = delete;

  // A new mail of class T (built from its boundary), held by the batch.
  template <class T>
  T* AjouterCourrier()
  {
    auto courrier = std::make_unique<T>("NouvelleSection" + PartieVariableSuivante());
    T* c = courrier.get();
    Enregistrer(std::move(courrier));
    return c;
  }
  TCourrierHtml* AjouterCourrierHtml() { return AjouterCourrier<TCourrierHtml>(); }
  std::int32_t GetNombreCourriersHtml() const { return static_cast<std::int32_t>(FCourriers.size()); }

  // Once per batch: a second call raises "Erreur interne (réentrance)". APourTest: an
  // empty batch still runs the exchange (connection, authentication, QUIT). The method's
  // failures come back in the result; exceptions of the conversion and of the method's
  // start pass through.
  TRef<IResultat> EnvoyerTout(const TypeParametresEmail& AParametres, bool APourTest, TCustomTraceur* ATraceur,
                              bool APrioritaire, ICallbackEMail* ACallback);

  // Set by the caller before EnvoyerTout; nil for none.
  void SetProgression(IProgression* AProgression);
  const std::string& IdentifiantEnvoi() const { return FIdentifiantEnvoi; }
  void SetIdentifiantEnvoi(std::string AIdentifiant) { FIdentifiantEnvoi = std::move(AIdentifiant); }
  // The batch's creation time, "yyyymmddhhnnsszzz".
  const std::string& PartieVariable() const { return FPartieVariable; }
  const std::string& NomMailer() const { return FNomMailer; }
  const std::string& SuffixeMessageId() const { return FSuffixeMessageId; }

  // "." ANomGeneriqueProduit (blanks as "_") "@" ANomCompletMachine in ASCII (best fit).
  static std::string ConstruireSuffixeMessageId(std::string_view ANomGeneriqueProduit,
                                                std::string_view ANomCompletMachine);

private:
  std::string PartieVariableSuivante() const { return FPartieVariable + std::to_string(FCourriers.size()); }
  void Enregistrer(std::unique_ptr<TCourrierHtml> ACourrier);

  TListeCourriersHtml FCourriers;
  std::string FPartieVariable;
  std::string FNomMailer;
  std::string FSuffixeMessageId;
  TRef<IMethodeEnvoiEMail> FMethodeEnvoiEMail;
  bool FInhiberCopieCourrier;
  TRef<IProgression> FProgression;
  std::string FIdentifiantEnvoi;
};
