#include "tools/PointTermJetonSimule.h"

#include <chrono>

namespace outils
{
namespace
{
constexpr const char* Chemin = "/oauth2/v2.0/token";

std::string Decoder(const std::string& ATexte)
{
  std::string r;
  for (std::size_t i = 0; i < ATexte.size(); ++i)
  {
    const char c = ATexte[i];
    if (c == '+')
      r += ' ';
    else if (c == '%' && i + 2 < ATexte.size())
    {
      r += static_cast<char>(std::stoi(ATexte.substr(i + 1, 2), nullptr, 16));
      i += 2;
    }
    else
      r += c;
  }
  return r;
}

std::string Json(const std::string& ATexte)
{
  std::string r = "\"";
  for (char c : ATexte)
  {
    if (c == '"' || c == '\\') r += '\\';
    r += c;
  }
  return r + "\"";
}
}  // namespace

TPointTermJetonSimule::TPointTermJetonSimule(bool ATls) : FSite(ATls)
{
  FReponses.push_back(JetonAccorde("jeton-acces-1", 3600, "jeton-actualisation-1"));
  FSite.Repondre(Chemin, [this](const TSiteAssistanceSimule::TRequete& ARequete) { return Servir(ARequete); });
}

TPointTermJetonSimule::~TPointTermJetonSimule()
{
  {
    std::lock_guard<std::mutex> v(FVerrou);
    FFin = true;
  }
  FChangement.notify_all();
}

std::string TPointTermJetonSimule::Url() const { return FSite.Url(Chemin); }

TPointTermJetonSimule::TReponse TPointTermJetonSimule::JetonAccorde(const std::string& AJeton, std::int64_t AExpireDans,
                                                                    const std::string& AJetonActualisation)
{
  TReponse r;
  r.Corps = "{\"token_type\":\"Bearer\",\"access_token\":" + Json(AJeton) +
            ",\"expires_in\":" + std::to_string(AExpireDans);
  if (!AJetonActualisation.empty()) r.Corps += ",\"refresh_token\":" + Json(AJetonActualisation);
  r.Corps += "}";
  return r;
}

TPointTermJetonSimule::TReponse TPointTermJetonSimule::Erreur(std::int32_t AStatut, const std::string& ACode)
{
  TReponse r;
  r.Statut = AStatut;
  r.Corps = "{\"error\":" + Json(ACode) + "}";
  return r;
}

void TPointTermJetonSimule::Programmer(std::vector<TReponse> AReponses)
{
  std::lock_guard<std::mutex> v(FVerrou);
  FReponses = std::move(AReponses);
  FSuivante = 0;
}

void TPointTermJetonSimule::Retenir()
{
  std::lock_guard<std::mutex> v(FVerrou);
  FRetenu = true;
}

void TPointTermJetonSimule::Relacher()
{
  {
    std::lock_guard<std::mutex> v(FVerrou);
    FRetenu = false;
  }
  FChangement.notify_all();
}

std::vector<TPointTermJetonSimule::TRequete> TPointTermJetonSimule::Requetes() const
{
  std::lock_guard<std::mutex> v(FVerrou);
  return FRequetes;
}

std::size_t TPointTermJetonSimule::AttendreRequetes(std::size_t ANombre, std::int32_t ADelaiMs) const
{
  std::unique_lock<std::mutex> v(FVerrou);
  FChangement.wait_for(v, std::chrono::milliseconds(ADelaiMs), [&] { return FRequetes.size() >= ANombre; });
  return FRequetes.size();
}

std::map<std::string, std::string> TPointTermJetonSimule::DecoderFormulaire(const std::string& ACorps)
{
  std::map<std::string, std::string> champs;
  std::size_t debut = 0;
  while (debut <= ACorps.size())
  {
    const std::size_t fin = std::min(ACorps.find('&', debut), ACorps.size());
    const std::string paire = ACorps.substr(debut, fin - debut);
    if (!paire.empty())
    {
      const std::size_t egal = paire.find('=');
      champs[Decoder(paire.substr(0, egal))] = egal == std::string::npos ? std::string() : Decoder(paire.substr(egal + 1));
    }
    debut = fin + 1;
  }
  return champs;
}

TSiteAssistanceSimule::TReponse TPointTermJetonSimule::Servir(const TSiteAssistanceSimule::TRequete& ARequete)
{
  TRequete r{ARequete.Methode, ARequete.Chemin, ARequete.Entete("Content-Type"), ARequete.Corps, {}};
  try
  {
    r.Champs = DecoderFormulaire(ARequete.Corps);
  }
  catch (const std::exception&)
  {
    r.Champs.clear();  // a malformed escape: the fields stay unread, the body is kept
  }
  std::unique_lock<std::mutex> v(FVerrou);
  FRequetes.push_back(std::move(r));
  FChangement.notify_all();
  FChangement.wait_for(v, std::chrono::seconds(10), [&] { return !FRetenu || FFin; });
  const TReponse reponse = FReponses.empty() ? TReponse{} : FReponses[std::min(FSuivante, FReponses.size() - 1)];
  ++FSuivante;
  TSiteAssistanceSimule::TReponse s;
  s.Statut = reponse.Statut;
  s.TexteStatut = {};
  s.TypeMime = reponse.TypeMime;
  s.Corps = reponse.Corps;
  return s;
}
}  // namespace outils
