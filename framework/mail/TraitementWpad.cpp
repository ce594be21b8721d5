#include "framework/mail/TraitementWpad.h"

#include <netdb.h>
#include <sys/socket.h>

#include <ctime>
#include <mutex>

#include "framework/http/BailsDhcp.h"
#include "framework/transport/UtilitairesIpHlpApi.h"

KV_CLASSE_IMPL(TThreadWpad)
KV_CLASSE_IMPL(TTraitementWpad)

namespace
{
std::mutex g_verrouResolveur;
std::function<bool(const std::string&)> g_resolveur;
std::function<std::string()> g_nomMachine;

bool ResoudreParLeSysteme(const std::string& ANom)
{
  addrinfo indices{};
  indices.ai_socktype = SOCK_STREAM;
  addrinfo* r = nullptr;
  const bool trouve = ::getaddrinfo(ANom.c_str(), nullptr, &indices, &r) == 0 && r;
  if (r) ::freeaddrinfo(r);
  return trouve;
}
}  // namespace

std::string UrlWpadDns(const std::string& ANomCompletMachine, const std::function<bool(const std::string&)>& AResolveur)
{
  const auto point = ANomCompletMachine.find('.');
  if (point == std::string::npos || point + 1 >= ANomCompletMachine.size()) return {};
  const std::string nom = "wpad." + ANomCompletMachine.substr(point + 1);
  return AResolveur(nom) ? "http://" + nom + "/wpad.dat" : std::string();
}

TThreadWpad::TThreadWpad(TThreadConfigClientsHttp* AThreadConfig, std::int32_t ACible)
    : TThreadTraitementConfigClientsHttp(AThreadConfig), FCible(ACible)
{
}

TThreadWpad::~TThreadWpad() { Joindre(); }

void TThreadWpad::DefinirResolveur(std::function<bool(const std::string&)> AResolveur)
{
  std::lock_guard<std::mutex> v(g_verrouResolveur);
  g_resolveur = std::move(AResolveur);
}

void TThreadWpad::DefinirNomMachine(std::function<std::string()> ANomMachine)
{
  std::lock_guard<std::mutex> v(g_verrouResolveur);
  g_nomMachine = std::move(ANomMachine);
}

void TThreadWpad::Execute()
{
  // A failed detection leaves the address empty.
  try
  {
    if (FCible == CIBLE_WPAD_DHCP)
      FUrl = UrlWpadDesBailsDhcp(DossiersBailsDhcp(), std::time(nullptr));
    else if (FCible == CIBLE_WPAD_DNS)
    {
      std::function<bool(const std::string&)> resolveur;
      std::function<std::string()> nomMachine;
      {
        std::lock_guard<std::mutex> v(g_verrouResolveur);
        resolveur = g_resolveur;
        nomMachine = g_nomMachine;
      }
      FUrl = UrlWpadDns(nomMachine ? nomMachine() : NomCompletMachine(), resolveur ? resolveur : &ResoudreParLeSysteme);
    }
  }
  catch (const std::exception&)
  {
    FUrl.clear();
  }
}

TTraitementWpad::TTraitementWpad(IReveilThread* AReveilThread, TThreadConfigClientsHttp* AThreadConfig, std::int32_t ACible)
    : TTraitementConfigClientsHttp(AReveilThread), FThread(std::make_unique<TThreadWpad>(AThreadConfig, ACible))
{
  FThread->Start();
}

TTraitementWpad::~TTraitementWpad() { FThread->WaitFor(); }

void TTraitementWpad::Traiter(TypeConfigClientsHttp& AConfig)
{
  if (EstAcheve() || !FThread->Finished()) return;
  const std::string& url = FThread->Url();
  if (!url.empty())
  {
    if (AConfig.UrlConfigProxies().empty()) AConfig.SetUrlConfigProxies(url);
    AConfig.AjouterUrlConfigProxiesConnue(url);
  }
  Achever();
}
