#include "console/shell/ConfigAdminWindows.h"

#include <sys/stat.h>

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cerrno>

#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "framework/core/Chaines.h"
#include "framework/core/Exceptions.h"

KV_CLASSE_IMPL(TFicheConfigAdminWindows)

namespace
{
constexpr const char* ENTETE = "CAW3";
constexpr std::size_t NOMBRE_TEXTES = 20;

std::string Booleen(bool AValeur) { return AValeur ? "-1" : "0"; }

[[noreturn]] void Incorrect() { throw Exception(LoadResString(ConfigAdminWindows_RS_ParametreIncorrect)); }

bool LireBooleen(const std::string& ATexte)
{
  if (ATexte == "-1" || ATexte == "1") return true;
  if (ATexte == "0") return false;
  Incorrect();
}
}  // namespace

std::string TypeParamConfigAdminWindows::EnTexte() const
{
  std::uint8_t bits = 0;
  for (TypeAffichageConfigAdminWindows a : {cawServeurHttp, cawServices})
    if (Affichages.Contient(a)) bits = static_cast<std::uint8_t>(bits | (1u << a));
  const TypeParamGestionServiceWindows& s = ServiceWindows;
  std::vector<std::string> textes = {ENTETE,
                                     Booleen(ModeSilencieux),
                                     Booleen(SansMessageReussite),
                                     OctetsEnHexa(&bits, 1),
                                     Titre,
                                     Booleen(SignalementSvcMiseAJour),
                                     DossierConfig,
                                     Booleen(ChangerConfigHttpSysteme),
                                     UrlAReserver,
                                     FiltreReservations,
                                     HotePourLiaisonSni,
                                     NomValeurEnum(s.Action),
                                     s.NomApplication,
                                     s.Identifiant,
                                     s.Titre,
                                     s.Description,
                                     s.Executable,
                                     s.LigneDeCommande,
                                     s.CritereTitre,
                                     JoindreAvecEchappement(s.Dependances, ';', '\\')};
  return JoindreAvecEchappement(textes, ';', '\\');
}

TypeParamConfigAdminWindows TypeParamConfigAdminWindows::DepuisTexte(const std::string& ATexte)
{
  std::vector<std::string> t;
  try
  {
    t = SeparerAvecEchappement(ATexte, ';', '\\');
  }
  catch (const Exception&)
  {
    Incorrect();
  }
  if (t.size() != NOMBRE_TEXTES || t[0] != ENTETE) Incorrect();
  TypeParamConfigAdminWindows p;
  p.ModeSilencieux = LireBooleen(t[1]);
  p.SansMessageReussite = LireBooleen(t[2]);
  std::uint8_t bits = 0;
  if (t[3].size() != 2 || !EssayerHexaEnOctets(t[3], &bits, 1) || bits > 3) Incorrect();
  for (TypeAffichageConfigAdminWindows a : {cawServeurHttp, cawServices})
    if (bits & (1u << a)) p.Affichages.Inclure(a);
  p.Titre = t[4];
  p.SignalementSvcMiseAJour = LireBooleen(t[5]);
  p.DossierConfig = t[6];
  p.ChangerConfigHttpSysteme = LireBooleen(t[7]);
  p.UrlAReserver = t[8];
  p.FiltreReservations = t[9];
  p.HotePourLiaisonSni = t[10];
  bool trouve = false;
  for (TypeGenreActionServiceWindows g : {gaswAucune, gaswInstaller, gaswDemarrer, gaswArreter, gaswSupprimer})
    if (NomValeurEnum(g) == t[11])
    {
      p.ServiceWindows.Action = g;
      trouve = true;
    }
  if (!trouve) Incorrect();
  TypeParamGestionServiceWindows& s = p.ServiceWindows;
  s.NomApplication = t[12];
  s.Identifiant = t[13];
  s.Titre = t[14];
  s.Description = t[15];
  s.Executable = t[16];
  s.LigneDeCommande = t[17];
  s.CritereTitre = t[18];
  try
  {
    s.Dependances = SeparerAvecEchappement(t[19], ';', '\\');
  }
  catch (const Exception&)
  {
    Incorrect();
  }
  return p;
}

std::int32_t AccorderControleTotalUtilisateurs(const std::string& ADossier, bool AForcer)
{
  struct stat st{};
  if (::stat(ADossier.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  constexpr mode_t PROPRIETAIRE_SEUL = S_IRWXU;
  if (!AForcer && (st.st_mode & 07777) == PROPRIETAIRE_SEUL) return 0;
  if (::chmod(ADossier.c_str(), PROPRIETAIRE_SEUL) != 0) return errno;
  return 0;
}

// ---------------------------------------------------------------------------

TFicheConfigAdminWindows::TFicheConfigAdminWindows(QObject* AOwner) : TKVSkinForm(AOwner, std::string(), 1)
{
  resize(420, 200);
  auto* principal = new QVBoxLayout(this);
  principal->setContentsMargins(8, 8, 8, 8);
  principal->setSpacing(6);
  principal->addStretch(1);
}

bool TFicheConfigAdminWindows::Executer(const TypeParamConfigAdminWindows& AParametres, IExecuteurRequetesHttp*,
                                        IAttente*)
{
  SetCaption(AParametres.Titre);
  FResultatDroits = AParametres.DossierConfig.empty() ? 0 : AccorderControleTotalUtilisateurs(AParametres.DossierConfig, false);
  for (TKVLabel* l : FPages) delete l;
  FPages.clear();
  auto* disposition = static_cast<QVBoxLayout*>(layout());
  const struct
  {
    TypeAffichageConfigAdminWindows Genre;
    const TResourceString& Titre;
  } pages[] = {{cawServeurHttp, ConfigAdminWindows_RS_PageServeurHttp}, {cawServices, ConfigAdminWindows_RS_PageServices}};
  for (const auto& p : pages)
    if (AParametres.Affichages.Contient(p.Genre))
    {
      auto* titre = new TKVLabel(this);
      titre->SetCaption(LoadResString(p.Titre));
      disposition->insertWidget(static_cast<int>(FPages.size()), titre);
      FPages.push_back(titre);
    }
  return !FPages.empty();
}

std::vector<std::string> TFicheConfigAdminWindows::Pages() const
{
  std::vector<std::string> r;
  for (TKVLabel* l : FPages) r.push_back(l->Caption());
  return r;
}

void OuvrirConfigAdminWindows(QWidget* AProprietaire, const TypeParamConfigAdminWindows& AParametres,
                              IExecuteurRequetesHttp* ASessions)
{
  std::unique_ptr<TFicheConfigAdminWindows> fiche(TKVCustomForm::Creer<TFicheConfigAdminWindows>(AProprietaire));
  if (fiche->Executer(AParametres, ASessions, nullptr)) fiche->ShowModal();
}
