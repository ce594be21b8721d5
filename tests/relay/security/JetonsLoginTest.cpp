// Login tokens: the token table, and two endpoints linked in one process calling a
// session-bound service of a third with their tokens in the annex data.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/application/Traduction.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/core/BinaryFormatter.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/core/TraceSimple.h"
#include "framework/peers/Interlocuteur.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/security/ContexteSerialisationMemorisationJeton.h"
#include "relay/security/JetonsLogin.h"
#include "tests/framework/peers/IntermediaireOctets.h"
#include "tests/framework/security/Sessions.h"
#include "tools/AppelAttendu.h"

using namespace essai;

namespace
{
std::string Message(const std::function<void()>& AAppel)
{
  try
  {
    AAppel();
  }
  catch (const std::exception& E)
  {
    return E.what();
  }
  return "(rien)";
}

class IServiceSessionEssai : public virtual IInterface
{
public:
  KV_INTERFACE("{4D2B7E19-8A53-4C6F-9E21-7B3F0A5C8D14}")
  // The current session's identifier and label.
  virtual std::string Qui() = 0;
  virtual std::string Connexion() = 0;
  virtual std::string ConnexionBis() = 0;
};
KV_SERVICE(IServiceSessionEssai, IInterface, (Qui), (Connexion), (ConnexionBis))
KV_SERVICE_IMPL(IServiceSessionEssai)

class TServiceSessionEssai : public TServiceInvocableAvecSession, public virtual IServiceSessionEssai
{
public:
  KV_INTERFACES(IServiceSessionEssai)
  using Heritee = TServiceInvocableAvecSession;
  using TServiceInvocableAvecSession::TServiceInvocableAvecSession;
  void DefinirProxies() override
  {
    TRef<IInfoServiceInvocable> d = RecenserInterface<IServiceSessionEssai>();
    d->TrouverMethode("Connexion")->SetAutorisationsSpeciales(0x100);
    d->TrouverMethode("ConnexionBis")->SetAutorisationsSpeciales(0x800000);
  }
  std::string Qui() override
  {
    TRef<ISessionUtilisateur> s = GetSessionCouranteService();
    return s ? std::to_string(s->GetIdSession().D1) + " " + s->GetQui()->GetLibelle() : "aucune";
  }
  std::string Connexion() override { return Qui(); }
  std::string ConnexionBis() override { return Qui(); }
};

// The relay's endpoint S and two callers A and B, each linked to S; each caller sends the
// token it remembers.
struct TDeuxAppelants
{
  // AFichierTrace: the sessions trace. AComposee: the annex data as the administration
  // channel makes them, the language preferences before the token.
  explicit TDeuxAppelants(const std::string& AFichierTrace = {}, bool AComposee = false) : Sessions(AFichierTrace)
  {
    Sessions.Gestion->CreerSessionApplicative();
    Jetons = NouveauRef<TGestionJetonsLogin>(Sessions.Deconnexions.get());
    Attente = NouveauRef<TAttenteBloquante>(false);
    S = NouveauRef<TInterlocuteur>(0x80, nullptr, nullptr, false);
    A = NouveauRef<TInterlocuteur>(0x1, nullptr, nullptr, false);
    B = NouveauRef<TInterlocuteur>(0x1, nullptr, nullptr, false);
    const auto annexes = [AComposee](TRef<IGestionDonneesAnnexes> AJetons) {
      if (!AComposee) return AJetons;
      return TRef<IGestionDonneesAnnexes>(NouveauRef<TGestionDonneesAnnexesComposee>(TypeGestionsDonneesAnnexes{
          TRef<IGestionDonneesAnnexes>(NouveauRef<TGestionDonneesAnnexesPreferencesLinguistiques>().get()), AJetons}).get());
    };
    S->SetGestionDonneesAnnexes(
        annexes(TRef<IGestionDonneesAnnexes>(NouveauRef<TGestionDonneesAnnexesJetonsLogin>(Sessions.Gestion.get()).get())).get());
    for (auto [i, m] : {std::pair{A.get(), &MemoireA}, {B.get(), &MemoireB}})
    {
      *m = NouveauRef<TMemorisationJetonLogin>(0);
      i->SetGestionDonneesAnnexes(
          annexes(TRef<IGestionDonneesAnnexes>(NouveauRef<TGestionDonneesAnnexesJetonsLogin>(m->get()).get())).get());
      ConnecterInterlocuteurs(i, S.get());
    }
    Service = CreerServiceInvocable<TServiceSessionEssai>(&S->GetListeProxies(), Sessions.Courante.get());
  }
  ~TDeuxAppelants()
  {
    S->GetListeProxies().Vider();
    for (auto* i : {A.get(), B.get(), S.get()}) i->SetRoutable(false);
  }
  // A typed proxy from ADepuis to S; AOptionsQui: the options the caller gives to Qui.
  TRef<IServiceSessionEssai> Proxy(IInterlocuteur* ADepuis, std::int32_t AOptionsQui = 0)
  {
    TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<IServiceSessionEssai>());
    d->TrouverMethode("Connexion")->SetAutorisationsSpeciales(0x100);
    d->TrouverMethode("ConnexionBis")->SetAutorisationsSpeciales(0x800000);
    d->TrouverMethode("Qui")->SetAutorisationsSpeciales(AOptionsQui);
    auto proxy = NouveauRef<TProxyGeneriqueServiceInvocable>(d.get());
    proxy->SetInvocateur(
        NouveauRef<TInvocateurServiceInterlocuteur>(ADepuis, 7, S->GetIdentifiant(), Attente.get(), nullptr).get());
    Proxies.push_back(proxy);
    return Supports<IServiceSessionEssai>(proxy->InterfaceGeneree());
  }
  // A caller's login: its session and token, as the console authentication would make them.
  TGUID Loguer(IInterlocuteur* AAppelant, std::uint32_t AIdent) { return Loguer(AAppelant->GetIdentifiant(), AIdent); }
  TGUID Loguer(const TGUID& AAppelant, std::uint32_t AIdent)
  {
    TGUID jeton;
    Jetons->CreerJeton(AAppelant, S.get(), DemandeModif, AutoriseModif, 0, AIdent, PL_Kovalin, true, jeton);
    Sessions.Gestion->CreerSessionClientHttp(jeton, AAppelant, S.get(), DemandeModif, AutoriseModif, 0, AIdent, PL_Kovalin, false,
                                             "console");
    return jeton;
  }

  TSessions Sessions;
  TRef<TGestionJetonsLogin> Jetons;
  TRef<TAttenteBloquante> Attente;
  TRef<TInterlocuteur> S, A, B;
  TRef<TMemorisationJetonLogin> MemoireA, MemoireB;
  TRef<TServiceSessionEssai> Service;
  std::vector<TRef<TProxyGeneriqueServiceInvocable>> Proxies;
};
}  // namespace

TEST(JetonsLogin, TableDesJetons)
{
  TSessions s;
  auto jetons = NouveauRef<TGestionJetonsLogin>(s.Deconnexions.get());
  // A null token with a new one asked: a GUID not in the table.
  TGUID j1;
  jetons->CreerJeton(Guid(0xA), nullptr, DemandeModif, AutoriseModif, 0, 7, PL_Kovalin, true, j1);
  EXPECT_FALSE(j1.EstNul());
  EXPECT_TRUE(jetons->JetonExiste(j1));
  // The same token asked anew replaces its row.
  TGUID j1bis = j1;
  jetons->CreerJeton(Guid(0xB), nullptr, DemandeConsult, AutoriseConsult, 0, 8, PL_Kovalin, true, j1bis);
  EXPECT_EQ(j1bis, j1);
  TypeInfosUtilisateurConnecte infos;
  ASSERT_TRUE(jetons->GetInfosJeton(j1, infos));
  EXPECT_EQ(infos.Ident, 8u);
  EXPECT_EQ(jetons->ListeInterlocuteursLogues(), TypeTableauDeGUIDs{Guid(0xB)});
  // Without a new one, an unknown token is added as given; a known one changes endpoint only.
  TGUID j2 = Guid(0x22);
  jetons->CreerJeton(Guid(0xB), nullptr, DemandeModif, AutoriseModif, 1, 9, PL_Kovalin, false, j2);
  EXPECT_EQ(j2, Guid(0x22));
  jetons->CreerJeton(Guid(0xC), nullptr, DemandeModif, AutoriseModif, 5, 5, PL_Kovalin, false, j2);
  ASSERT_TRUE(jetons->GetInfosJeton(j2, infos));
  EXPECT_EQ(infos.Genre, 1);
  // Sharing from an endpoint that does not hold the token changes nothing.
  jetons->PartagerJeton(Guid(0xB), Guid(0xD), nullptr, j2);
  jetons->PartagerJeton(Guid(0xC), Guid(0xE), nullptr, j2);
  TGUID trouve;
  ASSERT_TRUE(jetons->TrouverJetonUtilisateur(1, 9, trouve, infos));
  EXPECT_EQ(trouve, j2);
  EXPECT_FALSE(jetons->TrouverJetonUtilisateur(1, 10, trouve, infos));
  EXPECT_TRUE(trouve.EstNul());
  // The endpoint going away drops each of its rows.
  TGUID j3;
  jetons->CreerJeton(Guid(0xE), nullptr, DemandeModif, AutoriseModif, 0, 3, PL_Kovalin, true, j3);
  jetons->SurSuppressionIdentifiantImageClient(Guid(0xE), nullptr);
  EXPECT_FALSE(jetons->JetonExiste(j2));
  EXPECT_FALSE(jetons->JetonExiste(j3));
  EXPECT_TRUE(jetons->JetonExiste(j1));
  EXPECT_FALSE(jetons->RafraichirJeton(j3));
  EXPECT_TRUE(jetons->RafraichirJeton(j1));
}

TEST(JetonsLogin, AppelsDeDeuxInterlocuteursAvecLeursJetons)
{
  TDeuxAppelants t;
  TRef<ISessionUtilisateur> app = t.Sessions.Courante->GetSessionCourante();
  const TGUID jetonA = t.Loguer(t.A.get(), 7);
  TRef<IServiceSessionEssai> depuisA = t.Proxy(t.A.get());
  TRef<IServiceSessionEssai> depuisB = t.Proxy(t.B.get());

  // No token: refused.
  EXPECT_EQ(Message([&] { essai::AppelAttendu(t.Attente.get(), depuisA, &IServiceSessionEssai::Qui); }), "L'accès est interdit aux utilisateurs non authentifiés.");
  // With its token the call runs in A's session, and the relay's session is back afterwards.
  t.MemoireA->AffecterJeton(jetonA);
  EXPECT_EQ(essai::AppelAttendu(t.Attente.get(), depuisA, &IServiceSessionEssai::Qui), std::to_string(jetonA.D1) + " Utilisateur 7");
  EXPECT_EQ(t.Sessions.Courante->GetSessionCourante(), app);
  // The same token from another endpoint is refused.
  t.MemoireB->AffecterJeton(jetonA);
  EXPECT_EQ(Message([&] { essai::AppelAttendu(t.Attente.get(), depuisB, &IServiceSessionEssai::Qui); }), "L'accès est interdit aux utilisateurs non authentifiés.");
  EXPECT_EQ(t.Sessions.Courante->GetSessionCourante(), app);
  // A token nobody holds.
  t.MemoireB->AffecterJeton(Guid(0x99));
  EXPECT_EQ(Message([&] { essai::AppelAttendu(t.Attente.get(), depuisB, &IServiceSessionEssai::Qui); }), "Erreur. Session utilisateur invalide");
  // Methods declared 0x100 or 0x800000 pass without token; adding 0x100 to another is refused.
  t.MemoireB->EffacerJeton();
  EXPECT_EQ(essai::AppelAttendu(t.Attente.get(), depuisB, &IServiceSessionEssai::Connexion), "0 Admin");
  EXPECT_EQ(essai::AppelAttendu(t.Attente.get(), depuisB, &IServiceSessionEssai::ConnexionBis), "0 Admin");
  TRef<IServiceSessionEssai> forceeB = t.Proxy(t.B.get(), 0x100);
  EXPECT_EQ(Message([&] { essai::AppelAttendu(t.Attente.get(), forceeB, &IServiceSessionEssai::Qui); }),
            "Accès refusé, les options de sécurité de communication n'ont pas les valeurs attendues.");

  // A shared token serves its new endpoint only.
  t.Sessions.Gestion->PartagerJeton(t.A->GetIdentifiant(), t.B->GetIdentifiant(), t.S.get(), jetonA);
  t.Jetons->PartagerJeton(t.A->GetIdentifiant(), t.B->GetIdentifiant(), t.S.get(), jetonA);
  t.MemoireB->AffecterJeton(jetonA);
  EXPECT_EQ(essai::AppelAttendu(t.Attente.get(), depuisB, &IServiceSessionEssai::Qui), std::to_string(jetonA.D1) + " Utilisateur 7");
  EXPECT_EQ(Message([&] { essai::AppelAttendu(t.Attente.get(), depuisA, &IServiceSessionEssai::Qui); }), "L'accès est interdit aux utilisateurs non authentifiés.");
}

TEST(JetonsLogin, LeDepartDeLAppelantFermeSesSessionsEtSesJetons)
{
  TDeuxAppelants t;
  // A program reached through a channel: its identifier stands on the relay's endpoint.
  auto canal = NouveauRef<TIntermediaireOctets>("canal");
  const TGUID declarant = Guid(0xD), programme = Guid(0xABC);
  TypeInfoInterlocuteurConnectePortable e;
  e.Identifiant = e.IdCible = programme;
  e.IdInterlocuteurOrig = t.S->GetIdInterlocuteurOrig();
  t.S->Transmettre(canal.get(), declarant, ID_DESTINATAIRE_DECLARATIONS, 0, AUT_DeclarationConnectes,
                   EcrireInfoConnectesPortable({declarant, {e}}));
  ASSERT_EQ(t.S->GetIdentifiantsImage(), TypeIdInterlocuteurs{programme});
  const TGUID jetonP1 = t.Loguer(programme, 7);
  const TGUID jetonP2 = t.Loguer(programme, 9);
  const TGUID jetonB = t.Loguer(t.B.get(), 8);
  // The channel closes: the program's identifier leaves the endpoint, and with it its
  // sessions and tokens.
  t.S->RetirerConnectes(t.S->GetInfosConnectes(nullptr, false), canal.get());
  EXPECT_TRUE(t.S->GetIdentifiantsImage().empty());
  for (const TGUID& j : {jetonP1, jetonP2})
  {
    EXPECT_FALSE(t.Sessions.Gestion->GetSession(j));
    EXPECT_FALSE(t.Jetons->JetonExiste(j));
  }
  EXPECT_TRUE(t.Sessions.Gestion->GetSession(jetonB));
  EXPECT_TRUE(t.Jetons->JetonExiste(jetonB));
}

// A copy of the token annex read under the token context sends that context's token,
// whatever the process-wide memory holds; without the context, the process-wide one.
TEST(JetonsLogin, CopieLueSousLeContexteDuJeton)
{
  auto processus = NouveauRef<TMemorisationJetonLogin>(0);
  processus->AffecterJeton(Guid(0x11));
  TSingletonDictionnaireExtensions::AjouterExtension(IMemorisationJetonLogin::IID,
                                                      static_cast<IMemorisationJetonLogin*>(processus.get()));
  auto propre = NouveauRef<TMemorisationJetonLogin>(0);
  propre->AffecterJeton(Guid(0x22));
  const auto jetonEcrit = [](IContexteSerialisation* AContexte) {
    TMemoryStream vide;
    TPossede<TBinaryFormatter> lecture(Nouveau<TBinaryFormatter>(&vide, false));
    lecture->SetContexte(AContexte);
    auto copie = NouveauRef<TGestionDonneesAnnexesJetonsLogin>(TArgCompte{true});
    copie->Deserialiser(lecture.get(), nullptr);
    TMemoryStream flux;
    {
      TPossede<TBinaryFormatter> ecriture(Nouveau<TBinaryFormatter>(&flux, false));
      copie->EcrireDonneesAnnexes(ecriture.get(), 0);
    }
    flux.SetPosition(0);
    TPossede<TBinaryFormatter> relecture(Nouveau<TBinaryFormatter>(&flux, false));
    return relecture->ReadGUID();
  };
  EXPECT_EQ(jetonEcrit(nullptr), Guid(0x11));
  auto contexte = NouveauRef<TContexteSerialisationMemorisationJeton>(propre.get());
  EXPECT_EQ(jetonEcrit(contexte.get()), Guid(0x22));
  // Found through a child context too (a base's context under the console's).
  EXPECT_EQ(jetonEcrit(NouveauRef<TContexteSerialisation>(contexte.get()).get()), Guid(0x22));
  TSingletonDictionnaireExtensions::SupprimerExtension(IMemorisationJetonLogin::IID);
}

// The sessions trace names each served call's session, on a bare token manager and on the
// administration channel's composite alike, while the option is on; never the token itself.
TEST(JetonsLogin, TraceDesInvocationsSansLeJeton)
{
  const bool optionAvant = OptionsCommunProduits.TracesSessionsUtilisateurs;
  for (bool composee : {false, true})
  {
    SCOPED_TRACE(composee ? "composée" : "seule");
    const std::filesystem::path dossier = std::filesystem::temp_directory_path() /
                                          ("sessions-" + std::to_string(::getpid()) + (composee ? "-c" : "-s"));
    const std::string fichier = (dossier / "SessionsUtilisateurs" / "Sessions.traces").string();
    const auto lire = [&] {
      std::ifstream f(fichier);
      std::stringstream t;
      t << f.rdbuf();
      return t.str();
    };
    OptionsCommunProduits.TracesSessionsUtilisateurs = false;
    {
      TDeuxAppelants t(fichier, composee);
      const TGUID jetonA = t.Loguer(t.A.get(), 7);
      const TGUID jetonB = t.Loguer(t.B.get(), 8);
      t.MemoireA->AffecterJeton(jetonA);
      t.MemoireB->AffecterJeton(jetonB);
      TRef<IServiceSessionEssai> depuisA = t.Proxy(t.A.get());
      TRef<IServiceSessionEssai> depuisB = t.Proxy(t.B.get());

      // Off: nothing is written.
      EXPECT_EQ(essai::AppelAttendu(t.Attente.get(), depuisA, &IServiceSessionEssai::Qui), std::to_string(jetonA.D1) + " Utilisateur 7");
      EXPECT_EQ(lire().find("Invocation"), std::string::npos);
      // On: one line per call, the same reference for one session, another for the other.
      OptionsCommunProduits.TracesSessionsUtilisateurs = true;
      essai::AppelAttendu(t.Attente.get(), depuisA, &IServiceSessionEssai::Qui);
      essai::AppelAttendu(t.Attente.get(), depuisA, &IServiceSessionEssai::Qui);
      essai::AppelAttendu(t.Attente.get(), depuisB, &IServiceSessionEssai::Qui);
      // A call without token opens no session and writes nothing.
      essai::AppelAttendu(t.Attente.get(), depuisB, &IServiceSessionEssai::Connexion);
      std::vector<std::string> references;
      {
        std::istringstream lignes(lire());
        const std::string debut = "Invocation de service pour la session ";
        for (std::string l; std::getline(lignes, l);)
        {
          if (!l.empty() && l.back() == '\r') l.pop_back();
          if (const auto p = l.find(debut); p != std::string::npos) references.push_back(l.substr(p + debut.size()));
        }
      }
      ASSERT_EQ(references.size(), 3u) << lire();
      EXPECT_EQ(references[0], ReferenceSessionTrace(jetonA));
      EXPECT_EQ(references[1], references[0]);
      EXPECT_EQ(references[2], ReferenceSessionTrace(jetonB));
      EXPECT_NE(references[2], references[0]);
      // Off again: nothing more.
      OptionsCommunProduits.TracesSessionsUtilisateurs = false;
      essai::AppelAttendu(t.Attente.get(), depuisA, &IServiceSessionEssai::Qui);
      const std::string texte = lire();
      EXPECT_EQ(std::count(texte.begin(), texte.end(), '\n'), 3) << texte;
      // No form of either token: its text with or without braces, any case, its bytes in hexadecimal.
      for (const TGUID& jeton : {jetonA, jetonB})
      {
        std::string brut = jeton.ToString();
        std::string sansAccolades;
        for (char c : brut)
          if (std::isxdigit(static_cast<unsigned char>(c))) sansAccolades += static_cast<char>(std::tolower(c));
        std::string minuscule;
        for (char c : texte) minuscule += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string sansSeparateurs;
        for (char c : minuscule)
          if (std::isxdigit(static_cast<unsigned char>(c))) sansSeparateurs += c;
        EXPECT_EQ(sansSeparateurs.find(sansAccolades), std::string::npos) << texte;
        std::string octets;
        const auto* p = reinterpret_cast<const std::uint8_t*>(&jeton);
        char h[3];
        for (std::size_t i = 0; i < sizeof(TGUID); ++i)
        {
          std::snprintf(h, sizeof h, "%02x", p[i]);
          octets += h;
        }
        EXPECT_EQ(sansSeparateurs.find(octets), std::string::npos) << texte;
        EXPECT_EQ(minuscule.find(sansAccolades.substr(0, 8)), std::string::npos) << texte;
      }
    }
    std::filesystem::remove_all(dossier);
  }
  OptionsCommunProduits.TracesSessionsUtilisateurs = optionAvant;
}
