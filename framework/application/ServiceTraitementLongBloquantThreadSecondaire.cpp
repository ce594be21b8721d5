/*
 * Runs a blocking job on a worker thread and brings its result back through a service that the
 * main loop calls when idle. Each idle call to Executer tests whether the worker has finished;
 * once it has, the service unregisters, hands the result to TraiterFinThread and frees the thread.
 * The HTTP variant copies the request into the worker, which splits the URL and performs the
 * request through its own sessions. A failure in the worker, or a status other than 2xx, reaches
 * TraiterReponse as an exception object whose ownership passes along with the call. The worker
 * must be attached before Enregistrer, and its response is read only after it has ended.
 */
#include "framework/application/ServiceTraitementLongBloquantThreadSecondaire.h"

#include "framework/core/CustomFormateurTexte.h"

KV_CLASSE_IMPL(TServiceTraitementLongBloquantThreadSecondaire)
KV_CLASSE_IMPL(TThreadRequeteHttp)
KV_CLASSE_IMPL(TServiceRequeteHttpThreadSecondaire)

TServiceTraitementLongBloquantThreadSecondaire::TServiceTraitementLongBloquantThreadSecondaire()
    : TObjetInterfacable(true)
{
}

// The thread's destructor waits for its end.
TServiceTraitementLongBloquantThreadSecondaire::~TServiceTraitementLongBloquantThreadSecondaire() = default;

// Only deactivation acts, and it blocks the caller until the worker ends. The result is dropped:
// TraiterFinThread is not called on this path.
void TServiceTraitementLongBloquantThreadSecondaire::SetActif(bool AActif)
{
  if (AActif || !FThread) return;
  FThread->WaitFor();
  FThread.reset();
}

void TServiceTraitementLongBloquantThreadSecondaire::Enregistrer()
{
  TServicesApplication::Ajouter(this, dsiIdle, psiIndifferent, true);
}

bool TServiceTraitementLongBloquantThreadSecondaire::Executer()
{
  // Called again and again while the worker runs, so it must return at once until the end is
  // reached.
  if (!FThread || !FThread->Finished()) return true;
  TRef<IServiceKovalin> garde(this);  // unregistering must not free us here
  // Done before the result is handled, so that idle runs no longer come back for the same worker.
  TServicesApplication::Enlever(this);
  FThread->WaitFor();
  try
  {
    TraiterFinThread();
  }
  catch (...)
  {
    // Same clean-up as on success before the exception goes on. In both cases ApresFinThread runs
    // with the thread already freed, so Thread() is null there.
    FThread.reset();
    ApresFinThread();
    throw;
  }
  FThread.reset();
  ApresFinThread();
  return true;
}

TThreadRequeteHttp::TThreadRequeteHttp(IExecuteurRequetesHttp* AExecuteur, const std::string& AUrl,
                                       const std::string& AMethode, const std::string& AEntetes,
                                       const std::string& ARequete, std::int32_t AnResolveTimeout,
                                       std::int32_t AnConnectTimeout, std::int32_t AnSendTimeout,
                                       std::int32_t AnReceiveTimeout)
    : FSessionsHttp(AExecuteur->PourAutreThread()), FUrl(AUrl.data(), AUrl.size()),
      FMethode(AMethode.data(), AMethode.size()), FEntetes(AEntetes.data(), AEntetes.size()),
      FRequete(ARequete.data(), ARequete.size()), FnResolveTimeout(AnResolveTimeout),
      FnConnectTimeout(AnConnectTimeout), FnSendTimeout(AnSendTimeout), FnReceiveTimeout(AnReceiveTimeout)
{
}

// Joins here, while the members that Execute uses still exist; they are destroyed right after this
// body.
TThreadRequeteHttp::~TThreadRequeteHttp() { Joindre(); }

bool TThreadRequeteHttp::DecomposerUrl(const std::string& AUrl, TypeRequeteHttpSimple& R, std::string& AUtilisateur,
                                       std::string& AMotDePasse)
{
  const auto schema = AUrl.find("://");
  if (schema == std::string::npos) return false;
  std::string s = AUrl.substr(0, schema);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (s != "http" && s != "https") return false;
  R.Https = s == "https";
  const auto debut = schema + 3;
  const auto finHote = AUrl.find_first_of("/?#", debut);
  std::string autorite = AUrl.substr(debut, finHote == std::string::npos ? std::string::npos : finHote - debut);
  R.Chemin = finHote == std::string::npos ? "/" : AUrl.substr(finHote);
  if (!R.Chemin.empty() && R.Chemin[0] != '/') R.Chemin.insert(R.Chemin.begin(), '/');
  // The last "@" separates the host, so a password may contain one: "u:p@q@h" gives the password
  // "p@q".
  const auto arobase = autorite.rfind('@');
  if (arobase != std::string::npos)
  {
    const std::string info = autorite.substr(0, arobase);
    autorite.erase(0, arobase + 1);
    // The first colon ends the user name; later ones belong to the password. Percent escapes are
    // passed on undecoded.
    const auto deuxPoints = info.find(':');
    AUtilisateur = info.substr(0, deuxPoints);
    AMotDePasse = deuxPoints == std::string::npos ? std::string() : info.substr(deuxPoints + 1);
  }
  std::string port;
  // An IPv6 address holds colons of its own, so its brackets mark where it ends; they are not kept
  // in Hote. Only ":port" may follow them.
  if (!autorite.empty() && autorite[0] == '[')
  {
    const auto fin = autorite.find(']');
    if (fin == std::string::npos) return false;
    R.Hote = autorite.substr(1, fin - 1);
    if (fin + 1 < autorite.size())
    {
      if (autorite[fin + 1] != ':') return false;
      port = autorite.substr(fin + 2);
    }
  }
  else
  {
    const auto deuxPoints = autorite.rfind(':');
    R.Hote = autorite.substr(0, deuxPoints);
    if (deuxPoints != std::string::npos) port = autorite.substr(deuxPoints + 1);
  }
  if (R.Hote.empty()) return false;
  // Also reached by "host:", where the colon is followed by nothing.
  if (port.empty())
    R.Port = R.Https ? 443 : 80;
  else
  {
    std::uint64_t p = 0;
    // The range is tested before the cast to 16 bits, which would otherwise turn 65537 into 1.
    if (!TexteEnNaturel64(port, p) || p == 0 || p > 65535) return false;
    R.Port = static_cast<std::uint16_t>(p);
  }
  return true;
}

// An exception raised here ends the worker and is collected on the main thread by
// TraiterFinThread.
void TThreadRequeteHttp::Execute()
{
  TypeRequeteHttpSimple r;
  std::string utilisateur, motDePasse;
  if (!DecomposerUrl(FUrl, r, utilisateur, motDePasse))
    throw Exception(ServiceTraitementLongBloquantThreadSecondaire_RS_UrlIncorrecte_S, {FUrl});
  r.Methode = FMethode;
  r.Entetes = FEntetes;
  r.Corps = FRequete;
  r.ResolveTimeout = FnResolveTimeout;
  r.ConnectTimeout = FnConnectTimeout;
  r.SendTimeout = FnSendTimeout;
  r.ReceiveTimeout = FnReceiveTimeout;
  // A password without a user name sends no credentials. For "u" and "p" the header carries
  // "dTpw", the Base64 of "u:p".
  if (!utilisateur.empty())
  {
    const std::string paire = utilisateur + ":" + motDePasse;
    // One header line: the text form's Base64 breaks lines every 76 characters,
    // which would cut long credentials into a second, bogus header.
    std::string base64 = EncoderBase64({reinterpret_cast<const std::uint8_t*>(paire.data()), paire.size()});
    std::erase_if(base64, [](char c) { return c == '\r' || c == '\n'; });
    // Header lines are separated, not terminated, by CR LF, so the separator is added only after
    // existing ones.
    if (!r.Entetes.empty()) r.Entetes.append("\r\n");
    r.Entetes.append("Authorization: Basic ").append(base64);
  }
  FSessionsHttp->Executer(r, FReponse);
}

void TServiceRequeteHttpThreadSecondaire::TraiterFinThread()
{
  // After a failure the response is replaced by an empty one. The cast below requires the attached
  // worker to be a TThreadRequeteHttp.
  std::unique_ptr<Exception> e(Thread()->GetExceptionNonGeree(true, false));
  const TypeReponseHttpSimple reponse =
      e ? TypeReponseHttpSimple{} : static_cast<TThreadRequeteHttp*>(Thread())->Reponse();
  TraiterResultatRequete(reponse.Corps, reponse.Statut, reponse.TexteStatut, reponse.TypeMime, e.release());
}

void TServiceRequeteHttpThreadSecondaire::TraiterResultatRequete(const std::string& AReponse,
                                                                 const std::string& AStatut,
                                                                 const std::string& ATexteStatut,
                                                                 const std::string& ATypeMime, Exception* AException)
{
  // "204" passes; "404" or an empty status creates an exception. One that came from the worker is
  // kept as it is, and the body is passed on either way.
  if (!AException && !(AStatut.size() == 3 && AStatut[0] == '2')) AException = new Exception(ATexteStatut);
  TraiterReponse(AReponse, ATypeMime, AException);
}

void TServiceRequeteHttpThreadSecondaire::TraiterReponse(const std::string&, const std::string&, Exception* AException)
{
  // An override takes over this duty of freeing the exception; deleting null is harmless.
  delete AException;
}
