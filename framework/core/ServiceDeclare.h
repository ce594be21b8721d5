// Service interfaces declared once, beside the class: the method table in declaration
// order (name, then parameter names; KvSortie marks an output parameter):
//
//   class ICalcul : public virtual IInterface
//   {
//   public:
//     KV_INTERFACE("{...}")
//     virtual bool Traiter(std::int32_t A, const std::string& B, TBytes& C) = 0;
//     virtual void Lire(std::int32_t& AValeur) = 0;
//   };
//   KV_SERVICE(ICalcul, IInterface, (Traiter, "A", "B", "C"), (Lire, KvSortie("AValeur")))
//
// at namespace scope, and KV_SERVICE_IMPL(ICalcul) in one unit (.cpp) of the library that
// owns the header, in the same namespace. A derived interface names its parent (which it
// derives from virtually) and lists only its own methods: the parent's come first on the
// wire. From the table the compiler makes TypeInfo<ICalcul>() (kind tkInterface), the typed
// proxy that a concentrator hands out and the dispatcher behind TransmettreAppel; the proxy
// and the dispatcher are made in the unit of KV_SERVICE_IMPL alone, not in every unit that
// includes the header (a unit that calls through the interface needs neither). The kind of
// each parameter follows its C++ type: T by value, const T& constant, T& variable (or
// output when marked), an object pointer by address, std::span<const E> an open array.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>

#include "framework/core/ConcentrateurDInterface.h"

struct TNomParametre
{
  const char* Nom = nullptr;
  bool Sortie = false;
  constexpr TNomParametre() = default;
  constexpr TNomParametre(const char* ANom, bool ASortie = false) : Nom(ANom), Sortie(ASortie) {}
};
constexpr TNomParametre KvSortie(const char* ANom) { return {ANom, true}; }

template <class... Ms>
struct KvListeMethodes
{
  static constexpr std::size_t Nombre = sizeof...(Ms);
};
struct KvDebutListe;
template <class... Ms>
struct KvSansDebut;
template <class... Ms>
struct KvSansDebut<KvDebutListe, Ms...>
{
  using Type = KvListeMethodes<Ms...>;
};

template <class T>
struct KvEstSpan : std::false_type
{
};
template <class E>
struct KvEstSpan<std::span<E>> : std::true_type
{
};

template <class S>
inline constexpr TOperationsTableauOuvert KvOperationsSpan{
    [](const void* v, void*& p, std::size_t& n) {
      const S& s = *static_cast<const S*>(v);
      p = const_cast<void*>(static_cast<const void*>(s.data()));
      n = s.size();
    },
    [](void* v, void* p, std::size_t n) { *static_cast<S*>(v) = S(static_cast<typename S::pointer>(p), n); }};

template <class A>
constexpr std::uint8_t KvDrapeauxParametre(bool ASortie)
{
  using T = std::remove_cvref_t<A>;
  if constexpr (KvEstSpan<T>::value)
    return pfConst | pfArray;
  else if constexpr (std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>)
    return ASortie ? pfOut : pfVar;
  else if constexpr (std::is_lvalue_reference_v<A>)
    return pfConst;
  else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<TObject, std::remove_pointer_t<T>>)
    return pfAddress;
  else
    return 0;
}

template <class A>
constexpr TParametreMethodeInfo KvInfoParametre(TNomParametre ANom)
{
  using T = std::remove_cvref_t<A>;
  if constexpr (KvEstSpan<T>::value)
    return {ANom.Nom, KvDrapeauxParametre<A>(ANom.Sortie),
            &KvTypeInfoFonction<std::remove_const_t<typename T::element_type>>, &KvOperationsSpan<T>};
  else
    return {ANom.Nom, KvDrapeauxParametre<A>(ANom.Sortie), &KvTypeInfoFonction<T>, nullptr};
}

template <class M>
struct KvSignature;
template <class R, class C, class... A>
struct KvSignature<R (C::*)(A...)>
{
  using Resultat = R;
  static constexpr std::size_t NombreParametres = sizeof...(A);
  template <std::size_t... K>
  static constexpr std::array<TParametreMethodeInfo, sizeof...(A)> Parametres(const TNomParametre* ANoms,
                                                                              std::index_sequence<K...>)
  {
    return {KvInfoParametre<A>(ANoms[K])...};
  }
};

// The parameters of method M (a table entry), from its member pointer and names.
template <class M>
struct KvParametresMethode
{
  using S = KvSignature<std::remove_cv_t<decltype(M::Pointeur)>>;
  static_assert(std::size(M::Noms) - 1 == S::NombreParametres, "one name per parameter in the method table");
  static constexpr auto Valeur = S::Parametres(M::Noms, std::make_index_sequence<S::NombreParametres>{});
};

template <class M>
constexpr TMethodeInfo KvInfoMethode()
{
  using S = KvSignature<std::remove_cv_t<decltype(M::Pointeur)>>;
  using R = typename S::Resultat;
  TFonctionTypeInfo resultat = nullptr;
  if constexpr (!std::is_void_v<R>) resultat = &KvTypeInfoFonction<std::remove_cvref_t<R>>;
  return {M::Nom, KvParametresMethode<M>::Valeur.data(), S::NombreParametres, resultat};
}

// Declarations of the parent interface (none under IInterface).
template <class D>
concept KvAParent = !std::is_same_v<typename D::Parent, IInterface>;
template <class D>
using KvDeclParent = decltype(KvDeclServiceDe(static_cast<const typename D::Parent*>(nullptr)));

template <class D>
constexpr std::size_t KvNombreTotalMethodes()
{
  if constexpr (KvAParent<D>)
    return D::Methodes::Nombre + KvNombreTotalMethodes<KvDeclParent<D>>();
  else
    return D::Methodes::Nombre;
}

// ---------------------------------------------------------------------------
// Dispatcher: method k of a C++ target with the values of a call record.

template <class A>
A KvArgument(void* AAdresse)
{
  return static_cast<A>(*static_cast<std::remove_reference_t<A>*>(AAdresse));
}

template <class I, class R, class C, class... A, std::size_t... K>
void KvInvoquer(I* ACible, R (C::*AMethode)(A...), TAppel& AAppel, std::index_sequence<K...>)
{
  constexpr std::size_t d = std::is_void_v<R> ? 0 : 1;
  if (AAppel.Nombre != static_cast<std::int32_t>(sizeof...(A) + d)) LeverErreurEtendue();
  // Through the interface that declares the method (a parent's, for a derived one).
  C* cible = ACible;
  if constexpr (std::is_void_v<R>)
    (cible->*AMethode)(KvArgument<A>(AAppel.Adresses[K])...);
  else
    *static_cast<std::remove_cvref_t<R>*>(AAppel.Adresses[0]) = (cible->*AMethode)(KvArgument<A>(AAppel.Adresses[K + d])...);
}

// The same with the caller's context first, for a body that asks for it.
template <class R, class C, class... A, std::size_t... K>
void KvInvoquerAvecContexte(C* ACible, R (C::*AMethode)(const TContexteAppel&, A...), TAppel& AAppel,
                            std::index_sequence<K...>)
{
  constexpr std::size_t d = std::is_void_v<R> ? 0 : 1;
  if (AAppel.Nombre != static_cast<std::int32_t>(sizeof...(A) + d)) LeverErreurEtendue();
  if constexpr (std::is_void_v<R>)
    (ACible->*AMethode)(*AAppel.Contexte, KvArgument<A>(AAppel.Adresses[K])...);
  else
    *static_cast<std::remove_cvref_t<R>*>(AAppel.Adresses[0]) =
        (ACible->*AMethode)(*AAppel.Contexte, KvArgument<A>(AAppel.Adresses[K + d])...);
}

// A served call whose answer may come later, to a body that gives it later: the call's
// state goes to the body's responder.
template <class M, class T, class R, class C, class... A>
void KvInvoquerDiffere(T* ACible, TAppel& AAppel, R (C::*)(A...))
{
  constexpr std::size_t d = std::is_void_v<R> ? 0 : 1;
  if (AAppel.Nombre != static_cast<std::int32_t>(sizeof...(A) + d)) LeverErreurEtendue();
  (ACible->*M::PointeurDiffere)(TRepondeurAppel<R, std::remove_cvref_t<A>...>(AAppel.Differement->Differer()));
}

template <class M, class I>
void KvInvoquerMethode(I* ACible, TAppel& AAppel)
{
  constexpr auto suite = std::make_index_sequence<KvSignature<std::remove_cv_t<decltype(M::Pointeur)>>::NombreParametres>{};
  if (AAppel.Differement)
    if (auto* d = dynamic_cast<typename M::AvecReponseDifferee*>(ACible)) return KvInvoquerDiffere<M>(d, AAppel, M::Pointeur);
  // A served call reaches the body's form with the caller when its class declares one.
  if (AAppel.Contexte)
    if (auto* c = dynamic_cast<typename M::AvecContexte*>(ACible))
      return KvInvoquerAvecContexte(c, M::PointeurContexte, AAppel, suite);
  KvInvoquer(ACible, M::Pointeur, AAppel, suite);
}

template <class I, class... Ms>
bool KvDistribuerListe(I* ACible, std::size_t AIndice, TAppel& AAppel, KvListeMethodes<Ms...>)
{
  std::size_t j = 0;
  bool fait = false;
  auto essayer = [&]<class M>() {
    if (j++ == AIndice)
    {
      KvInvoquerMethode<M>(ACible, AAppel);
      fait = true;
    }
  };
  (essayer.template operator()<Ms>(), ...);
  return fait;
}

template <class D, class I>
bool KvDistribuerDans(I* ACible, std::size_t AIndice, TAppel& AAppel)
{
  if constexpr (KvAParent<D>)
  {
    constexpr std::size_t avant = KvNombreTotalMethodes<KvDeclParent<D>>();
    if (AIndice < avant) return KvDistribuerDans<KvDeclParent<D>>(ACible, AIndice, AAppel);
    AIndice -= avant;
  }
  return KvDistribuerListe(ACible, AIndice, AAppel, typename D::Methodes{});
}

template <class D>
void KvDistribuer(IInterface* ACible, std::int32_t AIndiceMethode, TAppel& AAppel)
{
  using I = typename D::Interface;
  I* cible = dynamic_cast<I*>(ACible);
  TRef<I> garde;
  if (!cible)
  {
    garde = Supports<I>(ACible);
    cible = garde.get();
  }
  if (!cible) throw Exception(ConcentrateurDInterface_RS_CibleNonAppelable_S, {D::Info()->Nom});
  if (AIndiceMethode < 3 || !KvDistribuerDans<D>(cible, static_cast<std::size_t>(AIndiceMethode - 3), AAppel))
    LeverErreurEtendue();
}

// The position of method AMethode in the table of D (its parent's first), from 0; -1 when it
// is not one of them.
template <class D, class M, class... Ms>
constexpr std::int32_t KvPositionDansListe(M AMethode, KvListeMethodes<Ms...>)
{
  std::int32_t k = -1, j = 0;
  auto essayer = [&](auto APointeur) {
    if constexpr (std::is_same_v<decltype(APointeur), M>)
      if (k < 0 && APointeur == AMethode) k = j;
    ++j;
  };
  (essayer(Ms::Pointeur), ...);
  return k;
}

template <class D, class M>
constexpr std::int32_t KvPositionMethode(M AMethode)
{
  std::int32_t avant = 0;
  if constexpr (KvAParent<D>)
  {
    const std::int32_t p = KvPositionMethode<KvDeclParent<D>>(AMethode);
    if (p >= 0) return p;
    avant = static_cast<std::int32_t>(KvNombreTotalMethodes<KvDeclParent<D>>());
  }
  const std::int32_t k = KvPositionDansListe<D>(AMethode, typename D::Methodes{});
  return k < 0 ? -1 : avant + k;
}

// The wire index of method AMethode of interface I (3 + its position), -1 when I's table
// does not hold it.
template <class I, class M>
std::int32_t IndiceMethodeService(M AMethode)
{
  using D = decltype(KvDeclServiceDe(static_cast<const I*>(nullptr)));
  const std::int32_t p = KvPositionMethode<D>(AMethode);
  return p < 0 ? -1 : 3 + p;
}

// ---------------------------------------------------------------------------
// Typed proxy: each method hands its position and a call record (the address of
// "Result", then of each argument) to the concentrator.

template <class I>
class TProxyTypeBase : public TInterfaceConcentree, public virtual I
{
public:
  using TInterfaceConcentree::TInterfaceConcentree;
  void* PointeurInterface() override { return static_cast<I*>(this); }

  template <class R, class... A>
  R KvAppeler(std::int32_t APosition, std::remove_reference_t<A>&... AArgs)
  {
    if constexpr (std::is_void_v<R>)
    {
      void* adresses[sizeof...(A) + 1] = {const_cast<void*>(static_cast<const void*>(&AArgs))..., nullptr};
      TAppel appel{adresses, static_cast<std::int32_t>(sizeof...(A))};
      Appeler(APosition, appel);
    }
    else
    {
      std::remove_cvref_t<R> resultat{};
      void* adresses[] = {&resultat, const_cast<void*>(static_cast<const void*>(&AArgs))...};
      TAppel appel{adresses, static_cast<std::int32_t>(sizeof...(A) + 1)};
      Appeler(APosition, appel);
      return resultat;
    }
  }
};

template <class B, std::size_t N, class... Ms>
struct KvChaineSurcharges;
template <class B, std::size_t N>
struct KvChaineSurcharges<B, N>
{
  using Type = B;
};
template <class B, std::size_t N, class M, class... Ms>
struct KvChaineSurcharges<B, N, M, Ms...>
{
  using Type = typename KvChaineSurcharges<typename M::template Surcharge<B, N, std::remove_cv_t<decltype(M::Pointeur)>>,
                                           N + 1, Ms...>::Type;
};

template <class D, class B, class L = typename D::Methodes>
struct KvSurchargesService;
// The parent's overrides first.
template <class D, class B, bool = KvAParent<D>>
struct KvBaseSurcharges
{
  using Type = B;
};
template <class D, class B>
struct KvBaseSurcharges<D, B, true>
{
  using Type = typename KvSurchargesService<KvDeclParent<D>, B>::Type;
};
template <class D, class B, class... Ms>
struct KvSurchargesService<D, B, KvListeMethodes<Ms...>>
{
  static constexpr std::size_t Premier = 3 + KvNombreTotalMethodes<D>() - sizeof...(Ms);
  using Type = typename KvChaineSurcharges<typename KvBaseSurcharges<D, B>::Type, Premier, Ms...>::Type;
};

template <class D>
class TProxyType final : public KvSurchargesService<D, TProxyTypeBase<typename D::Interface>>::Type
{
public:
  using KvSurchargesService<D, TProxyTypeBase<typename D::Interface>>::Type::Type;
};

template <class D>
TInterfaceConcentree* KvCreerProxy(TConcentrateurDInterface* AConcentrateur)
{
  return new TProxyType<D>(AConcentrateur);
}

// ---------------------------------------------------------------------------

template <class D, class... Ms>
const TMethodeInfo* KvTableMethodes(KvListeMethodes<Ms...>)
{
  static constexpr TMethodeInfo s_methodes[sizeof...(Ms) + 1] = {KvInfoMethode<Ms>()..., TMethodeInfo{}};
  return s_methodes;
}

template <class D>
PTypeInfo KvInfoService(const char* ANom)
{
  static const TInterfaceInfo s_interface{
      D::Interface::IID,
      [] {
        if constexpr (KvAParent<D>)
          return &KvTypeInfoFonction<typename D::Parent>;
        else
          return static_cast<TFonctionTypeInfo>(nullptr);
      }(),
      KvTableMethodes<D>(typename D::Methodes{}),
      D::Methodes::Nombre,
      &KvDistribuer<D>,
      &KvCreerProxy<D>};
  static const TTypeInfo s_info{.Kind = tkInterface, .Nom = ANom, .Taille = 8, .Interface = &s_interface};
  return &s_info;
}

#define KV_SRV_METHODE(e) KV_SRV_METHODE_ e
#define KV_SRV_METHODE_(NOM, ...)                                                                   \
  struct Methode_##NOM                                                                              \
  {                                                                                                 \
    static constexpr const char* Nom = #NOM;                                                        \
    static constexpr auto Pointeur = &Interface::NOM;                                               \
    static constexpr ::TNomParametre Noms[] = {__VA_OPT__(__VA_ARGS__, )::TNomParametre{}};          \
    template <class S>                                                                              \
    struct Contexte;                                                                                \
    template <class R, class C, class... A>                                                         \
    struct Contexte<R (C::*)(A...)> : public virtual Interface                                      \
    {                                                                                               \
      R NOM(A... a) override { return NOM(::TContexteAppel{}, a...); }                              \
      virtual R NOM(const ::TContexteAppel& AAppel, A... a) = 0;                                    \
      using TPointeur = R (Contexte::*)(const ::TContexteAppel&, A...);                             \
    };                                                                                              \
    using AvecContexte = Contexte<std::remove_cv_t<decltype(Pointeur)>>;                            \
    static constexpr typename AvecContexte::TPointeur PointeurContexte = &AvecContexte::NOM;        \
    template <class S>                                                                              \
    struct Differe;                                                                                 \
    template <class R, class C, class... A>                                                         \
    struct Differe<R (C::*)(A...)> : public virtual Interface                                       \
    {                                                                                               \
      using TRepondeur = ::TRepondeurAppel<R, std::remove_cvref_t<A>...>;                           \
      using TPointeur = void (Differe::*)(TRepondeur);                                              \
      R NOM(A... a) override                                                                        \
      {                                                                                             \
        return ::KvAppelerDiffereSurPlace<R>(this, static_cast<TPointeur>(&Differe::NOM), a...);    \
      }                                                                                             \
      virtual void NOM(TRepondeur ARepondeur) = 0;                                                  \
    };                                                                                              \
    using AvecReponseDifferee = Differe<std::remove_cv_t<decltype(Pointeur)>>;                      \
    static constexpr typename AvecReponseDifferee::TPointeur PointeurDiffere =                      \
        static_cast<typename AvecReponseDifferee::TPointeur>(&AvecReponseDifferee::NOM);            \
    template <class B, std::size_t N, class S>                                                      \
    struct Surcharge;                                                                               \
    template <class B, std::size_t N, class R, class C, class... A>                                 \
    struct Surcharge<B, N, R (C::*)(A...)> : B                                                      \
    {                                                                                               \
      using B::B;                                                                                   \
      R NOM(A... a) override { return this->template KvAppeler<R, A...>(static_cast<std::int32_t>(N), a...); } \
    };                                                                                              \
  };
#define KV_SRV_NOM(e) KV_SRV_NOM_ e
#define KV_SRV_NOM_(NOM, ...) , Methode_##NOM

// The base a serving class adds to receive, for method NOM of I, its caller's context: it
// overrides NOM(const TContexteAppel&, ...) instead of NOM(...). A call served from another
// peer reaches it with that peer's context; a call made in this process, with none.
#define KV_AVEC_CONTEXTE(I, NOM) KvDeclService_##I::Methode_##NOM::AvecContexte

// The base a serving class adds so that its method NOM of I answers later: it overrides
// NOM(TRepondeurAppel<R, V...>) instead of NOM(...) (framework/core/ReponseDifferee.h).
#define KV_REPONSE_DIFFEREE(I, NOM) KvDeclService_##I::Methode_##NOM::AvecReponseDifferee

// Declares the method table of service interface I (parent PARENT, IInterface at the root).
#define KV_SERVICE(I, PARENT, ...)                                                                   \
  struct KvDeclService_##I                                                                         \
  {                                                                                                \
    using Interface = I;                                                                           \
    using Parent = PARENT;                                                                         \
    KV_PP_FOR_EACH(KV_SRV_METHODE, __VA_ARGS__)                                                    \
    using Methodes = ::KvSansDebut<::KvDebutListe KV_PP_FOR_EACH(KV_SRV_NOM, __VA_ARGS__)>::Type;   \
    static PTypeInfo Info();                                                                       \
  };                                                                                               \
  inline KvDeclService_##I KvDeclServiceDe(const I*) { return {}; }                                                   \
  inline PTypeInfo KvTypeInfoDe(const I*) { return KvDeclService_##I::Info(); }                    \
  [[maybe_unused]] inline const bool KvServiceEnregistre_##I = ::EnregistrerInterfaceDeclaree(KvDeclService_##I::Info());

// Defines the type information of service interface I, its proxy and its dispatcher, in the
// one unit that does (a program without it does not link: its units register I).
#define KV_SERVICE_IMPL(I) \
  PTypeInfo KvDeclService_##I::Info() { return ::KvInfoService<KvDeclService_##I>(#I); }
// The same in the header itself, where the interface must be declared only in the programs
// whose units include it (a test's helper service, an identifier a test's stand-in takes
// over): each unit that includes it makes its own copy.
#define KV_SERVICE_IMPL_INLINE(I) \
  inline PTypeInfo KvDeclService_##I::Info() { return ::KvInfoService<KvDeclService_##I>(#I); }
