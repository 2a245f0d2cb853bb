#!/usr/bin/python3
"""Writes a tiny speech model in the whisper ggml layout that answers one known sentence whatever it hears.

Usage: tiny_whisper_model.py OUTPUT SENTENCE [--trailing-bytes N]

The file has the real layout (magic, hyper-parameters, mel filters, vocabulary, every tensor under the name and
shape the loader expects), so the real server loads it in a fraction of a second. Its weights are set, not
trained: attention contributes nothing, so each decoder step sees only its current token, and one hidden unit of
the decoder's feed-forward layer per token of the answer points the output at the next one:
<|transcribe|> -> <|0.00|> -> the sentence's pieces -> <|30.00|>, the end of any clip under 30 s.
The pieces are at most four characters long, so a split at a fixed character count falls inside a word.
"""
import struct
import sys

import numpy as np

N_VOCAB = 51865  # multilingual: the language tokens exist and the program's language is honoured
N_STATE = 64
N_AUDIO_CTX = 1500
N_AUDIO_LAYER = 4
N_TEXT_CTX = 448
N_TEXT_LAYER = 1
N_MELS = 80
N_FFT = 201
FTYPE_F16 = 1

# Special token ids as the loader derives them for this vocabulary size.
TOKEN_EOT = 50257
TOKEN_TRANSCRIBE = 50359
TOKEN_BEG = 50364
TOKEN_LAST_TIMESTAMP = N_VOCAB - 1  # <|30.00|>

INPUT_SCALE = 1.0  # a token's own direction in its embedding
POINTER_SCALE = 10.0  # the next token's direction written by the feed-forward layer
DETECT_BIAS = -4.0  # a hidden unit fires only for the one token whose direction it reads
OUTPUT_GAIN = 5.0  # final layer-norm weight: sharpens the answer to a probability of one
END_PRIOR = 15.0  # a beam that strays from the sentence ends at once with the last timestamp


def pieces_of(sentence):
    """The sentence as pieces of at most four characters; each word keeps its leading blank."""
    pieces = []
    for word in sentence.split(" "):
        word = " " + word
        while word:
            pieces.append(word[:4])
            word = word[4:]
    return pieces


def tensor(out, name, array, f16):
    data = np.ascontiguousarray(array, dtype=np.float16 if f16 else np.float32)
    dims = list(reversed(data.shape))  # ggml counts dimensions from the innermost
    encoded = name.encode()
    out.write(struct.pack("<iii", len(dims), len(encoded), 1 if f16 else 0))
    out.write(struct.pack("<" + "i" * len(dims), *dims))
    out.write(encoded)
    out.write(data.tobytes())


def main():
    args = sys.argv[1:]
    trailing = 0
    if "--trailing-bytes" in args:
        at = args.index("--trailing-bytes")
        trailing = int(args[at + 1])
        del args[at : at + 2]
    if len(args) != 2:
        sys.exit(__doc__)
    output, sentence = args
    pieces = pieces_of(sentence)
    # Vocabulary: the blank (the decoder's first-step filter looks it up), then one entry per piece.
    vocabulary = [" "] + pieces
    piece_ids = list(range(1, 1 + len(pieces)))
    chain = [TOKEN_TRANSCRIBE, TOKEN_BEG] + piece_ids + [TOKEN_LAST_TIMESTAMP]
    if len(chain) > N_STATE or len(chain) > 4 * N_STATE:
        sys.exit("sentence too long for the tiny model")
    slot = {token: index for index, token in enumerate(chain)}

    token_embedding = np.zeros((N_VOCAB, N_STATE), dtype=np.float32)
    for token, index in slot.items():
        token_embedding[token, index] = INPUT_SCALE
    up = np.zeros((4 * N_STATE, N_STATE), dtype=np.float32)
    up_bias = np.zeros(4 * N_STATE, dtype=np.float32)
    down = np.zeros((N_STATE, 4 * N_STATE), dtype=np.float32)
    # A one-hot direction after layer norm reads sqrt(n - 1) on its own component.
    detected = np.sqrt(N_STATE - 1.0) + DETECT_BIAS
    for unit, (token, following) in enumerate(zip(chain, chain[1:])):
        up[unit, slot[token]] = 1.0
        up_bias[unit] = DETECT_BIAS
        down[slot[following], unit] = POINTER_SCALE / detected

    with open(output, "wb") as out:
        out.write(struct.pack("<I", 0x67676D6C))  # "ggml"
        out.write(struct.pack("<11i", N_VOCAB, N_AUDIO_CTX, N_STATE, 1, N_AUDIO_LAYER, N_TEXT_CTX, N_STATE, 1,
                              N_TEXT_LAYER, N_MELS, FTYPE_F16))
        filters = np.zeros((N_MELS, N_FFT), dtype=np.float32)
        for mel in range(N_MELS):
            filters[mel, 1 + mel * 2] = 1.0
        out.write(struct.pack("<ii", N_MELS, N_FFT))
        out.write(filters.tobytes())
        out.write(struct.pack("<i", len(vocabulary)))
        for word in vocabulary:
            encoded = word.encode()
            out.write(struct.pack("<I", len(encoded)))
            out.write(encoded)

        def zeros(*shape):
            return np.zeros(shape, dtype=np.float32)

        def ones(*shape):
            return np.ones(shape, dtype=np.float32)

        def block(prefix, cross):
            parts = [("attn", "attn_ln")] + ([("cross_attn", "cross_attn_ln")] if cross else [])
            for attention, norm in parts:
                tensor(out, f"{prefix}.{norm}.weight", ones(N_STATE), False)
                tensor(out, f"{prefix}.{norm}.bias", zeros(N_STATE), False)
                for projection in ("query", "key", "value", "out"):
                    tensor(out, f"{prefix}.{attention}.{projection}.weight", zeros(N_STATE, N_STATE), True)
                    if projection != "key":
                        tensor(out, f"{prefix}.{attention}.{projection}.bias", zeros(N_STATE), False)
            tensor(out, f"{prefix}.mlp_ln.weight", ones(N_STATE), False)
            tensor(out, f"{prefix}.mlp_ln.bias", zeros(N_STATE), False)

        tensor(out, "encoder.positional_embedding", zeros(N_AUDIO_CTX, N_STATE), False)
        tensor(out, "encoder.conv1.weight", zeros(N_STATE, N_MELS, 3), True)
        tensor(out, "encoder.conv1.bias", zeros(N_STATE, 1), False)
        tensor(out, "encoder.conv2.weight", zeros(N_STATE, N_STATE, 3), True)
        tensor(out, "encoder.conv2.bias", zeros(N_STATE, 1), False)
        for layer in range(N_AUDIO_LAYER):
            prefix = f"encoder.blocks.{layer}"
            block(prefix, cross=False)
            tensor(out, f"{prefix}.mlp.0.weight", zeros(4 * N_STATE, N_STATE), True)
            tensor(out, f"{prefix}.mlp.0.bias", zeros(4 * N_STATE), False)
            tensor(out, f"{prefix}.mlp.2.weight", zeros(N_STATE, 4 * N_STATE), True)
            tensor(out, f"{prefix}.mlp.2.bias", zeros(N_STATE), False)
        tensor(out, "encoder.ln_post.weight", ones(N_STATE), False)
        tensor(out, "encoder.ln_post.bias", zeros(N_STATE), False)

        tensor(out, "decoder.positional_embedding", zeros(N_TEXT_CTX, N_STATE), False)
        tensor(out, "decoder.token_embedding.weight", token_embedding, True)
        for layer in range(N_TEXT_LAYER):
            prefix = f"decoder.blocks.{layer}"
            block(prefix, cross=True)
            tensor(out, f"{prefix}.mlp.0.weight", up, True)
            tensor(out, f"{prefix}.mlp.0.bias", up_bias, False)
            tensor(out, f"{prefix}.mlp.2.weight", down, True)
            tensor(out, f"{prefix}.mlp.2.bias", zeros(N_STATE), False)
        tensor(out, "decoder.ln.weight", np.full(N_STATE, OUTPUT_GAIN, dtype=np.float32), False)
        final_bias = zeros(N_STATE)
        final_bias[slot[TOKEN_LAST_TIMESTAMP]] = END_PRIOR
        tensor(out, "decoder.ln.bias", final_bias, False)
        out.write(b"\0" * trailing)


if __name__ == "__main__":
    main()
