/*
 * Checks a server certificate in two independent ways. TesterCertificatServeur goes from the cheap
 * tests (role, private key, dates) to an OpenSSL chain verification, then looks for each issuer in
 * the machine's stores and may add a missing one there. TesterEchangeTLS joins a client and a
 * server context in memory, with Pomper carrying the bytes that a network would. Both report a
 * refusal by raising and return nothing.
 */
#include "console/administration/TestCertificatServeur.h"

#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <memory>

#include "framework/core/Dates.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/core/ParametresRegionaux.h"
#include "framework/transport/CertificatPfx.h"
#include "framework/transport/ContexteSecuriteTLS.h"

namespace
{
constexpr char SalutClient[] = "Bonjour du client";
constexpr char SalutServeur[] = "Bonjour du serveur";

// A date-time in the user's short date format followed by the time, local time.
std::string DateHeureLocaleEnTexte(TDateTime AValeur)
{
  // The value counts days, and 25569 is 1 January 1970: 25569.5 gives 0.5 * 86400 = 43200, noon
  // UTC that day. Rounding matters because the fraction of a day may land just under the whole
  // second.
  const std::time_t t = static_cast<std::time_t>(std::llround((AValeur.Valeur - 25569.0) * 86400.0));
  std::tm l{};
  localtime_r(&t, &l);
  const std::string format = ParametresRegionaux()->FormatDateCourte;
  std::string r;
  for (std::size_t i = 0; i < format.size();)
  {
    // Measures the run of identical letters, whose length chooses the form. For 5 March 2024,
    // "dd/MM/yyyy" splits into runs of 2, 1, 2, 1 and 4 and gives "05/03/2024", while "d/M/yy"
    // gives "5/3/24".
    std::size_t n = 1;
    while (i + n < format.size() && format[i + n] == format[i]) ++n;
    switch (format[i])
    {
      case 'd': r += Format(n >= 2 ? "%.2d" : "%d", {l.tm_mday}); break;
      case 'M': r += Format(n >= 2 ? "%.2d" : "%d", {l.tm_mon + 1}); break;
      case 'y': r += n >= 3 ? Format("%.4d", {l.tm_year + 1900}) : Format("%.2d", {(l.tm_year + 1900) % 100}); break;
      // Anything else, such as a separator, is copied as it stands, the whole run at once.
      default: r.append(n, format[i]); break;
    }
    i += n;
  }
  return r + Format(" %.2d:%.2d:%.2d", {l.tm_hour, l.tm_min, l.tm_sec});
}

struct TLibereStore
{
  void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
struct TLibereStoreCtx
{
  void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};
struct TLiberePile
{
  // Releases each certificate along with the stack, so every entry must own a reference.
  void operator()(STACK_OF(X509) * p) const { sk_X509_pop_free(p, X509_free); }
};

[[noreturn]] void LeverChaine(unsigned ACode, const std::string& ATexte, const char* AApi)
{
  throw Exception(TestCertificatServeur_RS_Chaine_DSS, {ACode, ATexte, std::string(AApi)});
}

// The chain from the certificate to a trusted root; raises when it cannot be verified.
std::unique_ptr<STACK_OF(X509), TLiberePile> ConstruireChaine(ICertificat* ACertificat, const TypeMagasinsTestCertificat& AMagasins)
{
  // Empties the thread's error queue, so that the codes peeked at below do not come from an
  // earlier operation.
  ERR_clear_error();
  std::unique_ptr<X509_STORE, TLibereStore> confiance(X509_STORE_new());
  std::unique_ptr<STACK_OF(X509), TLiberePile> intermediaires(sk_X509_new_null());
  // Declared last, the context is destroyed first, before the store and the stack it only points
  // to.
  std::unique_ptr<X509_STORE_CTX, TLibereStoreCtx> ctx(X509_STORE_CTX_new());
  if (!confiance || !intermediaires || !ctx)
    LeverChaine(static_cast<unsigned>(ERR_peek_last_error()), "mémoire insuffisante", "X509_STORE_new");
  if (AMagasins.Racines)
    for (auto& c : AMagasins.Racines->Certificats()) X509_STORE_add_cert(confiance.get(), c->Contexte(false));
  for (const auto& magasin : {AMagasins.CaMachine, AMagasins.CaUtilisateur})
    if (magasin)
      for (auto& c : magasin->Certificats())
      {
        X509* x = c->Contexte(false);
        // Pushing on the stack does not take a reference, whereas X509_STORE_add_cert above does.
        // Without this one, freeing the stack would release a reference that belongs to the
        // store's certificate.
        X509_up_ref(x);
        sk_X509_push(intermediaires.get(), x);
      }
  if (X509_STORE_CTX_init(ctx.get(), confiance.get(), ACertificat->Contexte(false), intermediaires.get()) != 1)
    LeverChaine(static_cast<unsigned>(ERR_peek_last_error()), ERR_reason_error_string(ERR_peek_last_error()) ?: "",
                "X509_STORE_CTX_init");
  if (X509_verify_cert(ctx.get()) != 1)
  {
    // The reason for a refused chain is held by the context, not by the error queue, which is
    // cleared so that nothing lingers for later OpenSSL calls.
    const int erreur = X509_STORE_CTX_get_error(ctx.get());
    ERR_clear_error();
    LeverChaine(static_cast<unsigned>(erreur), X509_verify_cert_error_string(erreur), "X509_verify_cert");
  }
  // The get1 form returns a stack with its own references, so the chain outlives the context. The
  // tested certificate is at index 0, followed by its issuers.
  return std::unique_ptr<STACK_OF(X509), TLiberePile>(X509_STORE_CTX_get1_chain(ctx.get()));
}

// Passes bytes both ways until a pass moves nothing.
void Pomper(IContexteSecuriteTLS* A, IContexteSecuriteTLS* B)
{
  for (bool bouge = true; bouge;)
  {
    // A pass carries A's output to B, then B's to A, so an answer to what A just sent travels in
    // the same pass. The loop ends when neither side has anything left to send.
    bouge = false;
    if (TBytes o = A->ExtraireDonneesAEnvoyer(); !o.empty())
    {
      B->TraiterDonneesRecues(o);
      bouge = true;
    }
    if (TBytes o = B->ExtraireDonneesAEnvoyer(); !o.empty())
    {
      A->TraiterDonneesRecues(o);
      bouge = true;
    }
  }
}

void EnvoyerEtVerifier(IContexteSecuriteTLS* AEmetteur, IContexteSecuriteTLS* ARecepteur, std::string_view ATexte)
{
  AEmetteur->Chiffrer(std::span(reinterpret_cast<const std::uint8_t*>(ATexte.data()), ATexte.size()));
  Pomper(AEmetteur, ARecepteur);
  const TBytes recu = ARecepteur->ExtraireDonneesDechiffrees();
  // The text must arrive whole and unchanged after one pumping; nothing received counts as a
  // failure too.
  if (std::string_view(reinterpret_cast<const char*>(recu.data()), recu.size()) != ATexte)
    throw Exception(TestCertificatServeur_RS_EchangeNonSecurise);
}
}  // namespace

TypeMagasinsTestCertificat MagasinsTestCertificatSysteme()
{
  TypeMagasinsTestCertificat m;
  const std::string dossier = DossierJeuxClesPfx();
  // Set before the stores are opened, because the handling of an unreadable machine store depends
  // on it.
  m.Administrateur = ::geteuid() == 0;
  // Not guarded like the two below: without the roots no chain can be trusted, so a failure here
  // goes to the caller.
  m.Racines = OuvrirMagasinCertificatsSysteme(dossier, "ROOT", true);
  // A store this user may not open holds nothing he could use: an issuer found
  // nowhere else is then reported missing. The administrator needs the machine's.
  try
  {
    m.CaUtilisateur = OuvrirMagasinCertificatsSysteme(dossier, "CA", false);
  }
  catch (const Exception&)
  {
    m.CaUtilisateur = CreerMagasinCertificatsMemoire();
  }
  try
  {
    m.CaMachine = OuvrirMagasinCertificatsSysteme(dossier, "CA", true);
  }
  catch (const Exception&)
  {
    if (m.Administrateur) throw;
    m.CaMachine = CreerMagasinCertificatsMemoire();
  }
  return m;
}

void TesterCertificatServeur(ICertificat* ACertificat) { TesterCertificatServeur(ACertificat, MagasinsTestCertificatSysteme()); }

void TesterCertificatServeur(ICertificat* ACertificat, const TypeMagasinsTestCertificat& AMagasins)
{
  if (!ACertificat) throw Exception(TestCertificatServeur_RS_Introuvable);
  if (!(ACertificat->UsagesEtendus() & USAGE_AUTH_SERVEUR)) throw Exception(TestCertificatServeur_RS_PasRoleServeur);
  if (!ACertificat->ClePriveeAccessible()) throw Exception(TestCertificatServeur_RS_PasDeClePrivee);
  const TDateTime debut = ACertificat->DateDebutValidite();
  const TDateTime fin = ACertificat->DateFinValidite();
  const TDateTime maintenant = MillisecondesUtcVersDateTime(MaintenantUtcMillisecondes(), true);
  // Both bounds are inclusive. The comparison uses the raw values; only the message converts them
  // to local time.
  if (maintenant.Valeur < debut.Valeur || maintenant.Valeur > fin.Valeur)
    throw Exception(TestCertificatServeur_RS_Validite_SS, {DateHeureLocaleEnTexte(debut), DateHeureLocaleEnTexte(fin)});

  auto chaine = ConstruireChaine(ACertificat, AMagasins);
  // The relay's service sees the machine's stores only: every issuer must be there.
  for (int i = 1; i < sk_X509_num(chaine.get()); ++i)
  {
    // The loop starts at 1 to skip the tested certificate: with one intermediate and a root it
    // visits 1 and 2, and for a self-signed certificate that is itself a trusted root it does not
    // run.
    TRef<ICertificat> emetteur = CreerCertificat(sk_X509_value(chaine.get(), i), true);
    const TypeEmpreinteSha1 empreinte = emetteur->EmpreinteSha1();
    if (AMagasins.Racines && AMagasins.Racines->ChercherParEmpreinte(empreinte)) continue;
    if (AMagasins.CaMachine && AMagasins.CaMachine->ChercherParEmpreinte(empreinte)) continue;
    // Reached by an issuer that served to build the chain but is in neither machine store,
    // typically one found only in the user's "CA".
    if (!AMagasins.Administrateur || !AMagasins.CaMachine) throw Exception(TestCertificatServeur_RS_EmetteurManquant);
    AMagasins.CaMachine->Ajouter(emetteur.get(), {});
  }
}

void TesterEchangeTLS(const std::string& ANomHote, ICertificat* ACertificat)
{
  TRef<IInfoIdentificationTLS> idServeur = CreerIdentificationTLSServeur(ACertificat, false, OPTIONS_CONTEXTE_TLS_SERVEUR);
  TRef<IContexteSecuriteTLS> serveur = CreerContexteSecuriteTLS(idServeur.get());
  TRef<IInfoIdentificationTLS> idClient = CreerIdentificationTLSClient(ANomHote, false, nullptr, OPTIONS_CONTEXTE_TLS_CLIENT);
  TRef<IContexteSecuriteTLS> client = CreerContexteSecuriteTLS(idClient.get());

  client->DemarrerNegociation();
  serveur->DemarrerNegociation();
  // Carries the whole negotiation; both sides must have been started before it, and the greetings
  // need it finished.
  Pomper(client.get(), serveur.get());
  EnvoyerEtVerifier(client.get(), serveur.get(), SalutClient);
  EnvoyerEtVerifier(serveur.get(), client.get(), SalutServeur);
  client->Fermer();
  // Delivers what the client's closing produced before the server closes in turn.
  Pomper(client.get(), serveur.get());
  serveur->Fermer();
}
