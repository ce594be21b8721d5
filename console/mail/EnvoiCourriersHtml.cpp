/*
 * Gathers HTML mails, stamps each with its identifier and mailer name, and hands them over in a
 * single sending. The creation time taken by the constructor and the number of mails already held
 * make the boundaries and identifiers distinct within the batch. EnvoyerTout then goes through its
 * refusals, from the settings to the guard, before the mails are converted, released and passed to
 * the sending method. Progression has to be set before that call, which forwards it to the method.
 */
#include "console/mail/EnvoiCourriersHtml.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "framework/core/Encodage.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Progression.h"
#include "framework/core/Resultat.h"
#include "framework/mail/ParametresInternet.h"
#include "framework/transport/UtilitairesIpHlpApi.h"

namespace
{
std::string DateHeureCompacte()
{
  const auto maintenant = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(maintenant);
  // Taken from the same instant as the seconds, so the two always agree; the remainder lies
  // between 0 and 999 and is padded, 42 giving "042".
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(maintenant.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&t, &local);
  char texte[64];
  std::snprintf(texte, sizeof texte, "%04d%02d%02d%02d%02d%02d%03d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms));
  return texte;
}

TRef<IResultat> Erreur(const std::string& AMessage) { return TRef<IResultat>(NouveauRef<TErreur>(AMessage).get()); }

// The guard borrows the mails only for its check, whatever its outcome.
struct TPretCourriers
{
  IProtectionEnvoi* Protection;
  ~TPretCourriers() { Protection->SetCourriers(nullptr); }
};
}  // namespace

TEnvoiCourriersHtml::TEnvoiCourriersHtml(std::string_view ANomGeneriqueProduit, std::string_view ANomProduitEtVersion,
                                         bool AInhiberCopieCourrier)
    : FPartieVariable(DateHeureCompacte()),
      FNomMailer(ANomProduitEtVersion.empty() ? ANomGeneriqueProduit : ANomProduitEtVersion),
      FSuffixeMessageId(ConstruireSuffixeMessageId(ANomGeneriqueProduit, NomCompletMachine())),
      FInhiberCopieCourrier(AInhiberCopieCourrier)
{
}

TEnvoiCourriersHtml::~TEnvoiCourriersHtml() = default;

// A space is not allowed in a bare Message-ID, hence the replacement: "Mon Produit" becomes
// "Mon_Produit".
std::string TEnvoiCourriersHtml::ConstruireSuffixeMessageId(std::string_view ANomGeneriqueProduit,
                                                            std::string_view ANomCompletMachine)
{
  std::string produit(ANomGeneriqueProduit);
  for (char& c : produit)
    if (c == ' ') c = '_';
  return "." + produit + "@" + ConvertirParEncodage(ANomCompletMachine, *TEncoding::ASCII());
}

void TEnvoiCourriersHtml::SetProgression(IProgression* AProgression) { FProgression = AProgression; }

void TEnvoiCourriersHtml::Enregistrer(std::unique_ptr<TCourrierHtml> ACourrier)
{
  ACourrier->DefinirNomMailer(FNomMailer);
  // Must precede push_back: the number is the count of mails held so far, so the first mail gets
  // 0, the same number AjouterCourrier has just put in its boundary.
  ACourrier->DefinirIdentifiant(PartieVariableSuivante() + FSuffixeMessageId);
  FCourriers.push_back(std::move(ACourrier));
}

TRef<IResultat> TEnvoiCourriersHtml::EnvoyerTout(const TypeParametresEmail& AParametres, bool APourTest,
                                                 TCustomTraceur* ATraceur, bool APrioritaire, ICallbackEMail* ACallback)
{
  // The stored method doubles as the mark of a used batch.
  if (FMethodeEnvoiEMail) throw Exception(EnvoiCourriersHtml_RS_Reentrance);
  try
  {
    // Without a converter nothing could be sent either.
    if (AParametres.ParametresIncomplets() || !AParametres.ConvertisseurEMail)
      return Erreur(LoadResString(ParametresInternet_RS_ParametresSmtpIncomplets));
  }
  catch (const Exception& e)
  {
    // An exception raised while checking the settings is answered like a refusal, with its own
    // message.
    return Erreur(e.Message());
  }
  // From here on the batch is used up, even if the checks below refuse it. Incomplete settings
  // returned earlier, so the caller can correct them and try again.
  FMethodeEnvoiEMail = AParametres.MethodeEnvoiEMail;
  const TRef<IConvertisseurEMail> convertisseur = AParametres.ConvertisseurEMail;
  const TRef<IProtectionEnvoi> protection = AParametres.ProtectionEnvoi;
  if (FCourriers.empty() && !APourTest) return Erreur(LoadResString(EnvoiCourriersHtml_RS_AucunCourrier));
  if (protection)
  {
    bool autorise;
    {
      protection->SetCourriers(&FCourriers);
      // Its destructor runs at the closing brace, also when Autoriser throws, so the guard no
      // longer points at FCourriers when the list is cleared.
      TPretCourriers pret{protection.get()};
      autorise = protection->Autoriser();
    }
    if (!autorise) return Erreur(LoadResString(EnvoiCourriersHtml_RS_EnvoiHorsKovalin));
  }
  const TypeNomEtAdresseEMail expediteur = FMethodeEnvoiEMail->GetExpediteur();
  const TypeCourriersSmtp courriers = convertisseur->Convertir(FCourriers, expediteur, FInhiberCopieCourrier);
  FCourriers.clear();
  // The maximum is the last position counted from 0: three mails give 2.
  if (FProgression) FProgression->SetValeurMax(static_cast<std::int32_t>(courriers.size()) - 1);
  FMethodeEnvoiEMail->SetProgression(FProgression.get());
  FMethodeEnvoiEMail->SetTraceur(ATraceur);
  return FMethodeEnvoiEMail->Envoyer(courriers, ACallback, APrioritaire);
}
