"""Ed25519 keys of a service session: the client signs with the seed written into the session
file ("ex" + 64 hexadecimal digits); the peer verifies with the matching public key."""

import os

from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey, Ed25519PublicKey


class KeyPair:
    def __init__(self, seed: bytes = None):
        self.seed = seed if seed is not None else os.urandom(32)
        private = Ed25519PrivateKey.from_private_bytes(self.seed)
        self.public = private.public_key()
        self.public_hex = self.public.public_bytes(
            serialization.Encoding.Raw, serialization.PublicFormat.Raw).hex()

    @property
    def private_text(self) -> str:
        return "ex" + self.seed.hex()

    def verify(self, text: str, signature_hex) -> bool:
        """True when signature_hex is the lower-case hexadecimal Ed25519 signature of text."""
        if not isinstance(signature_hex, str) or len(signature_hex) != 128:
            return False
        if signature_hex != signature_hex.lower():
            return False
        try:
            signature = bytes.fromhex(signature_hex)
            self.public.verify(signature, text.encode("utf-8"))
            return True
        except (ValueError, InvalidSignature):
            return False


def public_key_from_hex(public_hex: str) -> Ed25519PublicKey:
    return Ed25519PublicKey.from_public_bytes(bytes.fromhex(public_hex))
