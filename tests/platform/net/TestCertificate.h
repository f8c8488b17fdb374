/*
 * Makes, for each call, a fresh P-256 key and a self-signed X.509 version 3 certificate for it,
 * and hands both back as PEM text for a TLS test server to load. make fills in the serial, the
 * validity, the subject, the issuer and the subjectAltName, then signs with SHA-256. It passes
 * each PEM writer to toPem, which runs it into a memory BIO and copies out what it wrote. A
 * counter kept for the whole process gives every certificate its own serial and common name.
 */
#pragma once

// A self-signed certificate and its key, made at test time, for TLS servers
// on 127.0.0.1. A client that trusts the certificate accepts exactly the
// names in its subject alternative names.

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace wstest {

struct TestCertificate {
    std::string certificatePem;
    std::string keyPem;

    // subjectAltName as OpenSSL writes it: "DNS:localhost", "IP:127.0.0.1".
    static TestCertificate make(const std::string& subjectAltName)
    {
        // Shared by every call and starting at 1: the first certificate gets serial 1 and "... 1"
        // in its name, the second gets 2.
        static long serial = 1;
        const long number = serial++;
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
        std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), &X509_free);
        if (!key || !cert)
            throw std::runtime_error("no test key or certificate");
        // The version field counts from zero, so 2 means version 3, which extensions such as
        // subjectAltName need.
        X509_set_version(cert.get(), 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), number);
        // Valid from an hour before now until seven days after, so a client checking it at once
        // finds it in force.
        X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
        X509_set_pubkey(cert.get(), key.get());
        // Each certificate its own subject, so a trust store never takes
        // one for another.
        const std::string commonName = "tiku test " + std::to_string(number);
        X509_NAME* name = X509_get_subject_name(cert.get());
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
        // The issuer is the certificate's own subject, and the certificate is signed below with
        // its own key: it is self-signed.
        X509_set_issuer_name(cert.get(), name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        // The certificate stands as both issuer and subject, which is what the extension parser
        // needs for its context.
        X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
        // Gives null for text OpenSSL cannot parse, such as a name without a "DNS:" or "IP:" kind.
        X509_EXTENSION* names = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, subjectAltName.c_str());
        if (!names)
            throw std::runtime_error("bad subjectAltName");
        X509_add_ext(cert.get(), names, -1);
        // X509_add_ext keeps its own copy, so this one is freed here.
        X509_EXTENSION_free(names);
        // X509_sign gives the signature's size, so zero means it failed.
        if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0)
            throw std::runtime_error("the test certificate could not be signed");

        TestCertificate made;
        made.certificatePem = toPem([&](BIO* bio) { return PEM_write_bio_X509(bio, cert.get()); });
        // The key is written without a cipher, so the PEM text is the bare key.
        made.keyPem = toPem([&](BIO* bio) { return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
        return made;
    }

private:
    // write gets the memory BIO and must return 1, as the PEM_write_bio functions do when they
    // succeed.
    template <typename Write>
    static std::string toPem(Write write)
    {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
        if (!bio || write(bio.get()) != 1)
            throw std::runtime_error("PEM could not be written");
        char* data = nullptr;
        // data points into the BIO's own buffer, so it is copied into the string before the BIO is
        // freed on return.
        const long length = BIO_get_mem_data(bio.get(), &data);
        return std::string(data, static_cast<size_t>(length));
    }
};

} // namespace wstest
