#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/transport/ExceptionWinhttp.h"
#include "framework/transport/Type_ProxyHttp.h"
#include "framework/transport/Type_UrlDecomposee.h"

TEST(UrlDecomposee, Lecture)
{
  struct Cas
  {
    const char* Url;
    bool Https;
    const char *Protocole, *Serveur;
    std::uint16_t Port;
    const char *Identifiant, *MotDePasse, *Chemin, *Extra;
  } cas[] = {
      {"HTTPS://Exemple.fr/a/b?x=1#f", true, "https", "Exemple.fr", 443, "", "", "/a/b", "?x=1#f"},
      {"http://u:p@h:8080", false, "http", "h", 8080, "u", "p", "", ""},
      {"ws://h/chat", false, "ws", "h", 80, "", "", "/chat", ""},
      {"ws://h:9000#x", false, "ws", "h", 9000, "", "", "", "#x"},
      {"http://[::1]:81/p", false, "http", "::1", 81, "", "", "/p", ""},
  };
  for (const auto& c : cas)
  {
    TypeUrlDecomposee u;
    ASSERT_TRUE(u.TrySetUrlComplete(c.Url)) << c.Url;
    EXPECT_EQ(u.Https, c.Https) << c.Url;
    EXPECT_EQ(u.Protocole, c.Protocole) << c.Url;
    EXPECT_EQ(u.NomServeur, c.Serveur) << c.Url;
    EXPECT_EQ(u.PortTcp, c.Port) << c.Url;
    EXPECT_EQ(u.Identifiant, c.Identifiant) << c.Url;
    EXPECT_EQ(u.MotDePasse, c.MotDePasse) << c.Url;
    EXPECT_EQ(u.ParamUrl, c.Chemin) << c.Url;
    EXPECT_EQ(u.ExtraInfo, c.Extra) << c.Url;
  }
  TypeUrlDecomposee u = TypeUrlDecomposee::Create("ws://h:9000/x?y");
  EXPECT_EQ(u.GetUrlComplete(), "ws://h:9000/x?y");
  EXPECT_EQ(TypeUrlDecomposee::Create("https://h:443/p").GetUrlComplete(), "https://h/p");

  // A failed read changes nothing but the scheme text.
  for (const char* mauvaise : {"sans schema", "http://", "http://h:99999/", "http://h:8a/", "ftp//x"})
  {
    TypeUrlDecomposee v = TypeUrlDecomposee::Create("https://garde:1/c");
    EXPECT_FALSE(v.TrySetUrlComplete(mauvaise)) << mauvaise;
    EXPECT_EQ(v.NomServeur, "garde") << mauvaise;
    EXPECT_EQ(v.PortTcp, 1) << mauvaise;
  }
  TypeUrlDecomposee v;
  EXPECT_FALSE(v.TrySetUrlComplete("rien du tout"));
  EXPECT_EQ(v.Protocole, "");
  EXPECT_THROW(v.SetUrlComplete("rien"), EExceptionWinhttp);
}

TEST(UrlDecomposee, AuthentificationBasique)
{
  EXPECT_EQ(TypeUrlDecomposee::Create("http://h/").AuthentificationBasique(), "");
  EXPECT_EQ(TypeUrlDecomposee::Create("http://Aladdin:open%20sesame@h/").AuthentificationBasique(),
            "Authorization: Basic QWxhZGRpbjpvcGVuJTIwc2VzYW1l");
  // Windows-1252 bytes, not UTF-8: "é" is 0xE9, "€" is 0x80.
  EXPECT_EQ(EncoderBase64Ansi("é:€"), "6TqA");
  EXPECT_EQ(EncoderBase64Ansi("ab"), "YWI=");
  EXPECT_EQ(EncoderBase64Ansi("\xe2\x82\xbd"), "Pw==");  // no Windows-1252 form: "?"
}

TEST(ProxyHttp, ListesEtFusions)
{
  struct Cas
  {
    const char* Texte;
    std::size_t Nombre;
    const char* EnChaine;
  } cas[] = {
      {"http=a:1; https=b:2", 2, "http=a:1;https=b:2"},
      {"proxy:3128", 1, "proxy:3128"},
      {" ;; ; ", 0, ""},
      {"", 0, ""},
  };
  for (const auto& c : cas)
  {
    const TypeProxiesHttp l = TypeProxiesHttp::DepuisChaine(c.Texte);
    EXPECT_EQ(l.Elements.size(), c.Nombre) << c.Texte;
    EXPECT_EQ(l.EnChaine(), c.EnChaine) << c.Texte;
  }
  const TypeProxiesHttp l = TypeProxiesHttp::DepuisChaine("http=A;B");
  EXPECT_EQ(l.AdressePourProtocole("HTTPS"), "B");
  EXPECT_EQ(l.AdressePourProtocole("HTTP"), "A");
  EXPECT_EQ(TypeProxiesHttp::DepuisChaine("http=A").AdressePourProtocole("https"), "");

  EXPECT_EQ(TypeProxiesHttp::DepuisProxiesHttpEtHttps("p:1", "p:1").EnChaine(), "p:1");
  EXPECT_EQ(TypeProxiesHttp::DepuisProxiesHttpEtHttps("a", "b").EnChaine(), "http=a;https=b");
  EXPECT_EQ(TypeProxiesHttp::DepuisProxiesHttpEtHttps("", "b").EnChaine(), "https=b");
  EXPECT_TRUE(TypeProxiesHttp::DepuisProxiesHttpEtHttps("", "").Elements.empty());

  EXPECT_NE((TypeInfoProxyHttp{3, "Proxy:1", ""}), (TypeInfoProxyHttp{3, "proxy:1", ""}));
  EXPECT_EQ((TypeInfoProxyHttp{3, "proxy:1", "x"}), (TypeInfoProxyHttp{3, "proxy:1", "x"}));

  TypeTabDemandesAuthProxy tab{TypeDemandeAuthProxy::Create("P1", 1)};
  FusionnerTabDemandesAuthProxy(tab, {TypeDemandeAuthProxy::Create("p1", 2), TypeDemandeAuthProxy::Create("P2", 1),
                                      TypeDemandeAuthProxy::Create("P2", 1)});
  ASSERT_EQ(tab.size(), 3u);
  EXPECT_EQ(tab[0].Proxy, "P1");
  EXPECT_EQ(tab[0].SchemaRetenu, 1u);
  EXPECT_EQ(tab[1].Proxy, "P2");
  EXPECT_EQ(tab[2].Proxy, "P2");
  TypeTabDemandesAuthProxy vide;
  FusionnerTabDemandesAuthProxy(vide, tab);
  EXPECT_EQ(vide.size(), 3u);
}

TEST(ProxyHttp, ConfigurationParDefaut)
{
  const char* avant = std::getenv("http_proxy");
  const std::string httpProxyAvant = avant ? avant : "(absent)";
  const TypeInfoProxyHttp origine = TypeInfoProxyHttp::GetConfigProxyParDefaut();
  TypeInfoProxyHttp info{ACCES_PROXY_NOMME, "http=a:1;https=b:2", "localhost;127.0.0.1"};
  TypeInfoProxyHttp::SetConfigProxyParDefaut(info);
  EXPECT_EQ(TypeInfoProxyHttp::GetConfigProxyParDefaut(), info);
  // The environment stays as it was: other threads read it without a lock.
  const char* apres = std::getenv("http_proxy");
  EXPECT_EQ(apres ? apres : "(absent)", httpProxyAvant);
  TypeInfoProxyHttp::SetConfigProxyParDefaut({ACCES_PROXY_AUCUN, "", ""});
  EXPECT_EQ(TypeInfoProxyHttp::GetConfigProxyParDefaut().GenreConfig, ACCES_PROXY_AUCUN);
  TypeInfoProxyHttp::SetConfigProxyParDefaut(origine);
}

TEST(ExceptionWinhttp, Messages)
{
  EXPECT_EQ(EExceptionWinhttp(12029, "WinHttpConnect").Message(),
            "Échec de la requête http (WinHttpConnect - 0x00002EFD)\r\nImpossible d'établir une connexion avec le serveur.");
  EXPECT_EQ(EExceptionWinhttp(12153, "").Message(), "Échec de la requête http (0x00002F79)\r\nEntête HTTP invalide.");
  EXPECT_EQ(EExceptionWinhttp(12999, "f").Message(), "Échec de la requête http (f - 0x000032C7)\r\nErreur non précisée.");
  EXPECT_EQ(EExceptionWinhttp(0, "texte").Message(), "Échec de la requête http (texte)");
  EXPECT_EQ(EExceptionWinhttp(0, "").Message(), "Échec de la requête http");
  EXPECT_EQ(EExceptionWinhttp(12029, "").Code(), 12029u);
}
